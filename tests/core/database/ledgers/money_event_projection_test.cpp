/*
 * Seeds transactions, tenders, sessions and loyalty entries, then checks which events
 * MoneyEventProjection makes of them for one day. A page answers in two ways: events() holds what
 * falls inside the period, while detailById() also reaches rows outside it that are linked to a
 * listed one. Several tests therefore place a sale before the day or a correction after it and
 * expect it in the second and not in the first. Links come from stored ids or from idempotency
 * keys that name another row, and kinds from keys, notes and payment method as well as the stored
 * type.
 */
#include "core/database/ledgers/money_event_projection.h"
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"

#include "core/database/ledgers/ledger_seed.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// Adds the two shorthands the tests share to the seeding helpers of LedgerFixture.
class MoneyEventProjectionTest : public LedgerFixture {
protected:
  // The period runs from the start of the fixture's day to 23:59, so rows seeded with day(h) are
  // inside it and those with an explicit date in March are outside.
  MoneyEventPage load(const MoneyEventFilters &filters = {}) {
    return sync([&](AppDatabase &d) {
      return MoneyEventProjection(d).load(day(0), day(23, 59), filters);
    });
  }
  // Keeps the order of the events, so comparing with an expected vector checks the sort order as
  // well as the set.
  static std::vector<QString> idsOf(const std::vector<MoneyEvent> &events) {
    std::vector<QString> ids;
    for (const MoneyEvent &e : events)
      ids.push_back(e.id);
    return ids;
  }
};

TEST_F(MoneyEventProjectionTest, APeriodEndingBeforeItStartsIsRefused) {
  try {
    sync([](AppDatabase &d) {
      // The end lies one hour before the start.
      return MoneyEventProjection(d).load(day(12), day(11));
    });
    // FAIL returns from the test without throwing, so it cannot be mistaken for the refusal caught
    // below.
    FAIL() << "no refusal";
  } catch (const ValidationException &e) {
    EXPECT_EQ(e.code(), QStringLiteral("VALIDATION_ERROR"));
    EXPECT_EQ(e.message(), QStringLiteral("نهاية الفترة تسبق بدايتها"));
  }
}

TEST_F(MoneyEventProjectionTest,
       AReturnOfAnEarlierSaleListsOnlyTheReturnAndLinksBoth) {
  const DateTime before = DateTime::local(2024, 3, 1, 12);
  sync([&](AppDatabase &d) {
    money(d, {testId(10), "sale", 11400, "cash", 1400, before});
    // Amount and tax stored with different signs: the net is still 10000.
    money(d, {testId(11), "return", -11400, "cash", 1400, day(12), std::nullopt,
              std::nullopt, std::nullopt, testId(10)});
  });
  const MoneyEventPage page = load();
  EXPECT_EQ(idsOf(page.events()), std::vector<QString>{testId(11)});
  // The net is 11400 less 1400 of tax, and a return counts against revenue, hence -10000. The
  // drawer gives back the gross amount, -11400.
  EXPECT_EQ(page.events()[0].revenue, -10000);
  EXPECT_EQ(page.events()[0].drawerDelta, -11400);
  // The sale is from before the period and absent from events(), yet its detail exists, because
  // the listed return refers to it. The link shows from both ends.
  const auto sale = page.detailById(testId(10));
  ASSERT_TRUE(sale.has_value());
  EXPECT_EQ(sale->event.relatedIds, std::vector<QString>{testId(11)});
  EXPECT_EQ(idsOf(page.detailById(testId(11))->related),
            std::vector<QString>{testId(10)});
}

TEST_F(MoneyEventProjectionTest,
       ASessionSettledTwiceWithALaterReversalAndARedemption) {
  const DateTime later = DateTime::local(2024, 3, 12, 10);
  sync([&](AppDatabase &d) {
    session(d, testId(20), 11500);
    // The settlement's notes hold readable text, a pipe and the snapshot. Further down the event's
    // notes are expected to be the text before the pipe alone.
    money(d,
          {testId(21), "session_settlement", 6000, "card", 800, day(14),
           std::nullopt, QStringLiteral("تسوية|settlement_allocations_v1={}"),
           testId(20)});
    money(d, {testId(22), "session_settlement", 5500, "cash", 700, day(14, 5),
              std::nullopt, std::nullopt, testId(20)});
    // Nothing but the key ties this return to the first settlement: no original id is passed.
    money(d, {testId(23), "return", -5700, "cash", -700, later,
              settlementReversalIdempotencyKey(testId(21))});
    LoyaltyEntriesCompanion redeem = LoyaltyEntriesCompanion::insert(
        testId(24), kCustomer, "redeem", -100, "loyalty-redeem-1", day(14));
    // Links the redemption to the session itself, not to one of its two settlements.
    redeem.sessionId = testId(20);
    redeem.moneyBasis = 1000;
    d.loyaltyEntries().insert(redeem);
  });
  const MoneyEventPage page = load();
  // A session's event has the prefix "session:" before the session id, which keeps it apart from
  // the ids of its settlements.
  const auto s = page.detailById(QStringLiteral("session:") + testId(20));
  ASSERT_TRUE(s.has_value());
  // One settlement by card and one in cash make the session's method mixed, though neither of them
  // is stored as mixed.
  EXPECT_EQ(s->event.paymentMethod, QStringLiteral("mixed"));
  // 6000 and 5500 make 11500 gross, and the taxes 800 and 700 make 1500, which leaves 10000. The
  // redemption takes nothing further off.
  EXPECT_EQ(s->event.revenue, 11500 - 1500);
  EXPECT_EQ(s->event.transactionIds,
            (std::vector<QString>{testId(21), testId(22)}));
  // relatedIds names the correction alone, while the related events also take in both settlements
  // and the loyalty entry, with the correction first.
  EXPECT_EQ(s->event.relatedIds, std::vector<QString>{testId(23)});
  EXPECT_EQ(idsOf(s->related),
            (std::vector<QString>{testId(23), testId(21), testId(22),
                                  QStringLiteral("loyalty:") + testId(24)}));
  const auto reversal = page.detailById(testId(23));
  ASSERT_TRUE(reversal.has_value());
  // Stored as a plain return; the reversal key gives it the more specific kind.
  EXPECT_EQ(reversal->event.kind, QStringLiteral("settlement_correction"));
  EXPECT_EQ(page.detailById(testId(21))->event.notes, QStringLiteral("تسوية"));
  // Made after the period: linked, not listed.
  const auto listed = idsOf(page.events());
  EXPECT_EQ(std::count(listed.begin(), listed.end(), testId(23)), 0);
  EXPECT_EQ(
      page.detailById(QStringLiteral("loyalty:") + testId(24))->event.parentKey,
      QStringLiteral("session:") + testId(20));
}

// Corrections made after the period are found by the keys that name a row of the period;
// keys that name another row, a deleted correction and a key without its request part are not.
TEST_F(MoneyEventProjectionTest, CorrectionsFoundByTheKeysThatNameAPeriodRow) {
  const DateTime later = DateTime::local(2024, 3, 20, 10);
  sync([&](AppDatabase &d) {
    money(d, {testId(40), "session_settlement", 9000, "cash", 0, day(12)});
    money(d, {testId(41), "sale", 5000, "cash", 0, day(13), std::nullopt,
              QStringLiteral("tournament_entry_fee|FIFA")});
    // The key is built from the settlement's id and a request id, so one settlement can have
    // several credit notes, each under a key of its own.
    money(d, {testId(42), "return", -1000, "cash", 0, later,
              settlementCreditNoteIdempotencyKey(testId(40), testId(90))});
    money(d, {testId(43), "return", -500, "cash", 0, later,
              settlementCreditNoteIdempotencyKey(testId(40), testId(91))});
    money(d, {testId(44), "return", -5000, "cash", 0, later,
              tournamentRefundIdempotencyKey(testId(41))});
    // testId(49) is never seeded, so this key is well formed but names no row of the period.
    money(d, {testId(45), "return", -700, "cash", 0, later,
              settlementCreditNoteIdempotencyKey(testId(49), testId(92))});
    money(d, {testId(46), "return", -300, "cash", 0, later,
              settlementCreditNoteIdempotencyKey(testId(40), testId(93)),
              std::nullopt, std::nullopt, std::nullopt, true});
    money(d, {testId(47), "return", -200, "cash", 0, later,
              QStringLiteral("settlement-credit-note:") + testId(40)});
  });
  const MoneyEventPage page = load();
  // Newest first: the 13 o'clock sale stands before the 12 o'clock settlement. The later
  // corrections are not listed.
  EXPECT_EQ(idsOf(page.events()), (std::vector<QString>{testId(41), testId(40)}));
  EXPECT_EQ(page.detailById(testId(40))->event.relatedIds,
            (std::vector<QString>{testId(42), testId(43)}));
  EXPECT_EQ(page.detailById(testId(41))->event.relatedIds,
            std::vector<QString>{testId(44)});
  EXPECT_EQ(page.detailById(testId(42))->event.kind,
            QStringLiteral("settlement_credit_note"));
  EXPECT_EQ(page.detailById(testId(44))->event.kind,
            QStringLiteral("tournament_entry_refund"));
  // A decoy must not be reachable by id either, which shows it was never loaded and not merely
  // left out of the list.
  for (const int decoy : {45, 46, 47})
    EXPECT_FALSE(page.detailById(testId(decoy)).has_value()) << decoy;
}

TEST_F(MoneyEventProjectionTest, KindsAndAMethodFilterOnASplitPayment) {
  sync([](AppDatabase &d) {
    money(d, {testId(30), "sale", 10000, "mixed", 0, day(12)});
    // The two tenders, 6000 and 4000, add up to the sale's 10000. The method filter below has to
    // count by these parts, since the sale itself just says mixed.
    tender(d, testId(31), testId(30), 0, "cash", 6000);
    tender(d, testId(32), testId(30), 1, "card", 4000);
    money(d, {testId(33), "sale", 5000, "cash", 0, day(13), std::nullopt,
              QStringLiteral("tournament_entry_fee|FIFA")});
    // Has the same words as the entry fee above, but inside free text and without the leading
    // marker and pipe, so it must stay an ordinary sale.
    money(d, {testId(34), "sale", 3000, "card", 0, day(13), std::nullopt,
              QStringLiteral("a note on tournament_entry_fee")});
    money(d, {testId(35), "sale", 2000, "on_account", 0, day(13)});
  });
  const MoneyEventPage all = load();
  std::map<QString, QString> kinds;
  for (const MoneyEvent &e : all.events())
    kinds[e.id] = e.kind;
  EXPECT_EQ(kinds[testId(30)], QStringLiteral("sale"));
  EXPECT_EQ(kinds[testId(33)], QStringLiteral("tournament_entry_fee"));
  EXPECT_EQ(kinds[testId(34)], QStringLiteral("sale"));
  EXPECT_EQ(kinds[testId(35)], QStringLiteral("on_account_sale"));
  EXPECT_EQ(all.totals().debtCreated, 2000);

  MoneyEventFilters card;
  card.method = QStringLiteral("card");
  const MoneyEventPage byCard = load(card);
  EXPECT_EQ(idsOf(byCard.events()),
            (std::vector<QString>{testId(34), testId(30)}));
  // Under the card filter the split sale counts for its card part, 4000 of 10000, and its cash
  // part no longer moves the drawer.
  EXPECT_EQ(byCard.events()[1].moneyReceived, 4000);
  EXPECT_EQ(byCard.events()[1].drawerDelta, 0);
  // 3000 from the card sale and 4000 from the split one.
  EXPECT_EQ(byCard.totals().moneyReceived, 7000);
  EXPECT_EQ(byCard.totals().tenderByMethod,
            (OrderedAmounts{{QStringLiteral("card"), 7000}}));
}

TEST_F(MoneyEventProjectionTest, MoreIdsThanOneSliceGiveTheSameLinks) {
  const DateTime before = DateTime::local(2024, 3, 1, 12);
  sync([&](AppDatabase &d) {
    // One transaction around the 460 inserts spares a commit for each row.
    d.transaction([&] {
      for (int i = 0; i < 230; ++i) {
        money(d, {testId(1000 + i), "sale", 1000, "cash", 0, before});
        money(d, {testId(2000 + i), "return", -1000, "cash", 0, day(12),
                  std::nullopt, std::nullopt, std::nullopt, testId(1000 + i)});
      }
    });
  });
  const MoneyEventPage page = load();
  // The sales lie before the period, so the 230 returns are the whole list.
  EXPECT_EQ(page.events().size(), 230U);
  for (int i = 0; i < 230; ++i) {
    const auto detail = page.detailById(testId(2000 + i));
    ASSERT_TRUE(detail.has_value());
    // Exactly one link for each return: ids lost or read twice where one slice meets the next
    // would show as 0 or 2.
    ASSERT_EQ(detail->related.size(), 1U) << i;
    EXPECT_EQ(detail->related[0].id, testId(1000 + i));
  }
  // Asks for one event without giving a period. testId(2229) is the return made last in the loop,
  // so its sale is testId(1229).
  const auto one = sync([](AppDatabase &d) {
    return MoneyEventProjection(d).getDetail(testId(2229));
  });
  ASSERT_TRUE(one.has_value());
  EXPECT_EQ(one->related.size(), 1U);
  // An id with the session prefix but no such session gives an empty result, not an exception.
  EXPECT_FALSE(sync([](AppDatabase &d) {
    return MoneyEventProjection(d).getDetail(QStringLiteral("session:x"));
  }));
}

} // namespace
} // namespace orvanta::testing
