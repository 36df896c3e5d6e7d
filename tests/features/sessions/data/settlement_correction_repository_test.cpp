/*
 * Exercises corrections of a finished session's settlement: a full reversal, or a credit note by
 * amount or by units. Tests seed a completed session and its settlement, send a correction through
 * the repository, then compare the answer with the return rows, item rows, stock and audit rows it
 * left, and with the summary read back. Cash going out needs an open shift, so tests open one or
 * expect a refusal. Later tests cover a failing hook, request checks in the use cases, and receipt
 * printing, which must not hold up the correction.
 */
#include "core/config/preferences_store.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/print_jobs_table.h"
#include "core/database/tender_split.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"

#include "features/receipts/support/printer_fixture.h"
#include "features/sessions/data/correction_fixture.h"
#include "support/fake_platform_channels.h"

#include <QtConcurrentRun>

#include <gtest/gtest.h>

#include <QTest>

namespace orvanta {
namespace {

using testing::newId;

// The helpers act on whatever session currently holds, so a test that seeds several sessions must
// set it before calling reverse or summary.
class SettlementCorrections : public testing::CorrectionFixture {
 protected:
  // A cash settlement of 1140 (tax 140) over one tab line of 3 colas worth 1000 + 140.
  void seedCashSettlementWithColas() {
    session = completedSession();
    cola = seedProduct(QStringLiteral("كولا"), 10, 3000);
    // The reference returned for the tab line goes into the snapshot below, which is how a credit
    // note names that line later. The cost of 900 for three units gives 300 a unit.
    colaRef = seedCharge(session, {{cola, 3, 1000, 900}}).front();
    SettlementAllocations snapshot;
    snapshot.lines = {line(colaRef, cola, QStringLiteral("كولا"), 3, 1000, 140)};
    // The amount includes the tax: 1000 + 140 = 1140, matching the single snapshot line.
    settlement = seedSettlement(session, 1140, 140, QStringLiteral("cash"), snapshot);
  }

  Failure failureOf(const QFuture<Result<SettlementCorrectionResult>>& future) {
    const Result<SettlementCorrectionResult> r = testing::await(future);
    EXPECT_TRUE(r.isFailure());
    return r.isFailure() ? r.failure() : UnexpectedFailure(QStringLiteral("succeeded"));
  }

  // With no arguments this reverses the whole settlement and returns no units to stock. Returned
  // units must be named, and an allocation matters only where several tenders were used.
  QFuture<Result<SettlementCorrectionResult>> reverse(const std::vector<CreditNoteLine>& returned = {},
                                                      std::optional<std::vector<RefundAllocationEntry>> allocation = std::nullopt) {
    return corrections->reverseSettlement(admin, allocation, QStringLiteral("إلغاء بالخطأ"), returned, session);
  }

  SettlementCorrectionSummary summary() { return done(corrections->getSummary(session)); }

  QString session, settlement, cola, colaRef;
};

TEST_F(SettlementCorrections, aCashReversalWritesOneRowUnderItsKeyNeedsAShiftAndRunsOnce) {
  session = completedSession();
  settlement = seedSettlement(session, 5000, 700, QStringLiteral("cash"), std::nullopt);

  // Refused before anything is written, so the same reversal can be sent again once a shift is
  // open.
  EXPECT_EQ(failureOf(reverse()).code(), QStringLiteral("NO_OPEN_SHIFT"));
  EXPECT_TRUE(returnRows(settlement).empty());

  openShift();
  const SettlementCorrectionResult result = done(reverse());
  // The result gives positive figures, while the stored return row below carries them negated.
  EXPECT_EQ(result.correction.amount, 5000);
  EXPECT_EQ(result.correction.tax, 700);
  EXPECT_EQ(result.correction.actorName, QStringLiteral("manager"));
  EXPECT_TRUE(result.receiptFailed);  // no printer here
  const std::vector<TransactionModel> rows = returnRows(settlement);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, result.correction.id);
  EXPECT_EQ(rows[0].amount, -5000);
  EXPECT_EQ(rows[0].tax, -700);
  EXPECT_EQ(rows[0].paymentMethod, QStringLiteral("cash"));
  // The key is built from the settlement id alone, so a settlement has room for one reversal.
  // Credit notes add a request id to theirs.
  EXPECT_EQ(rows[0].idempotencyKey, QStringLiteral("settlement-reversal:") + settlement);
  EXPECT_TRUE(rows[0].shiftId.has_value());
  EXPECT_EQ(rows[0].notes, QStringLiteral("settlement_correction|kind=reversal|session_id=%1|settlement_id=%2|reason=إلغاء بالخطأ")
                               .arg(session, settlement));
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM audit_logs WHERE entity_id = ? AND action = 'settlementCorrection'",
                    {result.correction.id}),
            1);

  // The summary gets the reason and the actor back from what was stored, not from the result
  // object above.
  const SettlementCorrectionSummary after = summary();
  EXPECT_EQ(after.status(), SettlementCorrectionStatus::full);
  ASSERT_EQ(after.corrections.size(), 1u);
  EXPECT_EQ(after.corrections[0].reason, QStringLiteral("إلغاء بالخطأ"));
  EXPECT_EQ(after.corrections[0].actorName, QStringLiteral("manager"));

  // A repeated reversal is refused, unlike a repeated credit note, which answers with the first
  // one.
  EXPECT_EQ(failureOf(reverse()).code(), QStringLiteral("SETTLEMENT_ALREADY_REVERSED"));
  EXPECT_EQ(returnRows(settlement).size(), 1u);
}

// Three one-unit notes must add up to the line exactly. The expected figures follow the running
// share rounded down, less what was already credited: net 333, 666, 1000 gives 333, 333, 334, and
// tax 46, 93, 140 gives 46, 47, 47. Together that is 379, 380 and 381, which sum to 1140.
TEST_F(SettlementCorrections, creditNotesByUnitsAreValuedSoTheyAddUpToTheLineAndReturnItsCost) {
  seedCashSettlementWithColas();
  openShift();
  const int64_t before = stockOf(cola);
  int64_t credited = 0;
  int64_t cost = 0;
  for (const auto& [amount, tax] : {std::pair<int64_t, int64_t>{379, 46}, {380, 47}, {381, 47}}) {
    const SettlementCorrectionResult r = creditNote(session, std::nullopt, std::vector<CreditNoteLine>{{colaRef, 1}});
    EXPECT_EQ(r.correction.amount, amount);
    EXPECT_EQ(r.correction.tax, tax);
    ASSERT_EQ(r.correction.lines.size(), 1u);
    EXPECT_TRUE(r.correction.lines[0].restocked);
    const std::vector<TransactionItemModel> items = itemsOf(r.correction.id);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].quantity, -1);
    EXPECT_EQ(items[0].originalItemId, colaRef);
    // Item rows keep net and tax apart and negative, so their sum is the credited amount with its
    // sign turned.
    EXPECT_EQ(items[0].total + items[0].tax, -amount);
    cost += items[0].totalCostSnapshot.value_or(0);
    credited += amount;
  }
  EXPECT_EQ(credited, 1140);
  // Each unit returns 300 of the 900 cost, negative like the other item figures.
  EXPECT_EQ(cost, -900);
  EXPECT_EQ(stockOf(cola), before + 3);

  const SettlementCorrectionSummary s = summary();
  EXPECT_EQ(s.correctedAmount, 1140);
  EXPECT_EQ(s.correctedTax, 140);
  // A line with its three units both credited and restocked has nothing left to correct and drops
  // out of the summary.
  EXPECT_TRUE(s.lines.empty());
  EXPECT_EQ(s.status(), SettlementCorrectionStatus::full);
  // With no money left the refusal is about the settlement, and not about the quantity of the line
  // asked for.
  const Failure f = failureOf(corrections->issueCreditNote(admin, std::nullopt, std::nullopt,
                                                           std::vector<CreditNoteLine>{{colaRef, 1}},
                                                           QStringLiteral("مرة أخرى"), newId(), session));
  EXPECT_EQ(f.code(), QStringLiteral("SETTLEMENT_NOTHING_LEFT"));
}

TEST_F(SettlementCorrections, aCreditNoteSentAgainWithItsRequestIdFindsTheFirstOne) {
  seedCashSettlementWithColas();
  openShift();
  // One request id is used for both sends, and it is what marks the second as a repeat. The amount
  // could not: after the first 500 there is 640 left, so another 500 would still fit.
  const QString request = newId();
  const SettlementCorrectionResult first = creditNote(session, 500, std::nullopt, request);
  const SettlementCorrectionResult again = creditNote(session, 500, std::nullopt, request);
  EXPECT_EQ(again.correction.id, first.correction.id);
  EXPECT_EQ(again.correction.amount, 500);
  EXPECT_EQ(again.correction.tax, first.correction.tax);
  EXPECT_EQ(returnRows(settlement).size(), 1u);
  // The repeat writes no audit row either.
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM audit_logs WHERE action = 'settlementCorrection'"), 1);

  // By amount no line is credited: every line stays correctable.
  const SettlementCorrectionSummary s = summary();
  ASSERT_EQ(s.lines.size(), 1u);
  EXPECT_EQ(s.lines[0].creditedQuantity, 0);
  EXPECT_EQ(s.status(), SettlementCorrectionStatus::partial);
  // 1140 less 500 leaves 640, so 641 is the smallest amount that must be refused.
  EXPECT_EQ(failureOf(corrections->issueCreditNote(admin, std::nullopt, 641, std::nullopt, QStringLiteral("زيادة"),
                                                   newId(), session))
                .code(),
            QStringLiteral("CORRECTION_EXCEEDS_REMAINING"));
}

// On an on-account settlement the debt still owed is cancelled first; the rest goes back in cash.
TEST_F(SettlementCorrections, anOnAccountCreditNoteSplitsIntoDebtAndMoney) {
  // Each case moves the customer's debt before a credit note of the full 3000. The part still owed
  // is cancelled on account and only the rest is paid in cash, with the tax of 420 shared in
  // proportion: owing 2000 gives 2000 with 280 tax and 1000 with 140.
  struct Case {
    const char* name;
    int64_t debtAdjustment;  // + an on-account sale, − a collection, on top of the settlement's 3000
    std::vector<std::tuple<QString, int64_t, int64_t, bool>> rows;  // method, amount, tax, ":refund" key
    bool needsShift;
  };
  // In the second case cash is the first and only row, so it takes the plain key. The refund
  // suffix appears only when a debt row comes before it. In the third, the debt of 5000 is more
  // than the note, so the note's 3000 is the limit.
  const Case cases[] = {
      {"owes 2000", -1000, {{"on_account", -2000, -280, false}, {"cash", -1000, -140, true}}, true},
      {"owes nothing", -3000, {{"cash", -3000, -420, false}}, true},
      {"owes 5000", 2000, {{"on_account", -3000, -420, false}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An earlier case may have left a shift open, which would hide the refusal this case expects.
    sql("DELETE FROM shifts");
    const QString customer = seedCustomer(QStringLiteral("عميل ") + QString::fromLatin1(c.name));
    session = completedSession(customer);
    settlement = seedSettlement(session, 3000, 420, QStringLiteral("on_account"), std::nullopt, customer);
    // The debt is moved by an ordinary row with a positive amount: a collection by card lowers it,
    // a sale on account raises it. The type carries the direction, so the sign of the adjustment
    // is dropped.
    sync([&](AppDatabase& d) {
      auto row = TransactionsCompanion::insert(newId(), c.debtAdjustment < 0 ? QStringLiteral("debt_collection") : QStringLiteral("sale"),
                                               c.debtAdjustment < 0 ? -c.debtAdjustment : c.debtAdjustment,
                                               c.debtAdjustment < 0 ? QStringLiteral("card") : QStringLiteral("on_account"),
                                               employee, DateTime::now(), DateTime::now());
      row.customerId = std::optional<QString>(customer);
      d.transactions().insert(row);
    });
    // Confirms the starting debt first, since the expected split depends on it.
    const std::optional<int64_t> debt = summary().customerDebt;
    ASSERT_TRUE(debt.has_value());
    EXPECT_EQ(*debt, 3000 + c.debtAdjustment);

    // Made once per case, so the send refused for want of a shift and the one that succeeds are
    // the same request. The refusal must not use up the id.
    const QString request = newId();
    auto send = [&] {
      return corrections->issueCreditNote(admin, std::nullopt, 3000, std::nullopt, QStringLiteral("خصم"), request, session);
    };
    // Cancelling debt moves no cash, so the case that owes enough goes through with no shift at
    // all.
    if (c.needsShift) {
      EXPECT_EQ(failureOf(send()).code(), QStringLiteral("NO_OPEN_SHIFT"));
      openShift();
    }
    const SettlementCorrectionResult r = done(send());
    EXPECT_EQ(r.correction.amount, 3000);
    const std::vector<TransactionModel> rows = returnRows(settlement);
    ASSERT_EQ(rows.size(), c.rows.size());
    const QString key = QStringLiteral("settlement-credit-note:%1:%2").arg(settlement, request);
    // The order matters: the debt row comes first, and the first row carries the correction's id.
    for (size_t i = 0; i < rows.size(); ++i) {
      const auto& [method, amount, tax, refundKey] = c.rows[i];
      EXPECT_EQ(rows[i].paymentMethod, method) << i;
      EXPECT_EQ(rows[i].amount, amount) << i;
      EXPECT_EQ(rows[i].tax, tax) << i;
      EXPECT_EQ(rows[i].idempotencyKey, refundKey ? key + QStringLiteral(":refund") : key) << i;
    }
    EXPECT_EQ(rows[0].id, r.correction.id);
    // Read back, the rows are one correction.
    const SettlementCorrectionSummary s = summary();
    ASSERT_EQ(s.corrections.size(), 1u);
    EXPECT_EQ(s.corrections[0].amount, 3000);
    // The correction reports the method of its first row, so a debt and cash split reads as on
    // account.
    EXPECT_EQ(s.corrections[0].paymentMethod, std::get<0>(c.rows[0]));
    EXPECT_EQ(s.correctedAmount, 3000);
  }
}

TEST_F(SettlementCorrections, aMixedCreditNoteWritesOneRowPerTenderPart) {
  session = completedSession();
  settlement = seedSettlement(session, 1000, 140, QStringLiteral("mixed"), std::nullopt);
  // The settlement row only says mixed. How it was paid is held in separate tender parts, numbered
  // from 0 in the order given: card 700, then cash 300.
  sync([&](AppDatabase& d) {
    d.transactionTendersDao().insertParts(settlement, {{QStringLiteral("card"), 700, std::nullopt}, {QStringLiteral("cash"), 300, std::nullopt}},
                                          DateTime::now());
  });
  const SettlementCorrectionSummary before = summary();
  ASSERT_EQ(before.tenderParts.size(), 2u);
  EXPECT_TRUE(before.isMixed());

  // Each entry is an amount and the position of the tender part it goes back to.
  const std::vector<RefundAllocationEntry> allocation{{700, 0}, {300, 1}};
  const QString request = newId();
  auto send = [&](std::optional<std::vector<RefundAllocationEntry>> a) {
    return corrections->issueCreditNote(admin, a, 1000, std::nullopt, QStringLiteral("خطأ"), request, session);
  };
  // The missing allocation is reported ahead of the missing shift, though both are wrong at this
  // point.
  EXPECT_EQ(failureOf(send(std::nullopt)).code(), QStringLiteral("REFUND_ALLOCATION_INVALID"));
  // The cash part alone is enough to require a shift, even with most of the money going back to
  // the card.
  EXPECT_EQ(failureOf(send(allocation)).code(), QStringLiteral("NO_OPEN_SHIFT"));
  openShift();
  const SettlementCorrectionResult r = done(send(allocation));
  const std::vector<TransactionModel> rows = returnRows(settlement);
  ASSERT_EQ(rows.size(), 2u);
  const QString key = QStringLiteral("settlement-credit-note:%1:%2").arg(settlement, request);
  EXPECT_EQ(rows[0].id, r.correction.id);
  // Each part has its own key, the request's key plus the position of the part, so two rows of one
  // request do not collide.
  EXPECT_EQ(rows[0].idempotencyKey, key + QStringLiteral(":t0"));
  EXPECT_EQ(rows[0].paymentMethod, QStringLiteral("card"));
  EXPECT_EQ(rows[0].amount, -700);
  EXPECT_EQ(rows[1].idempotencyKey, key + QStringLiteral(":t1"));
  EXPECT_EQ(rows[1].paymentMethod, QStringLiteral("cash"));
  // Only the sum is checked: however the tax is divided between the two rows, none may be lost or
  // added.
  EXPECT_EQ(rows[0].tax + rows[1].tax, -140);

  const SettlementCorrectionSummary s = summary();
  ASSERT_EQ(s.corrections.size(), 1u);
  EXPECT_EQ(s.corrections[0].amount, 1000);
  // Rows of different methods are read back as a single mixed correction, and each tender part
  // shows what it has given back.
  EXPECT_EQ(s.corrections[0].paymentMethod, QStringLiteral("mixed"));
  EXPECT_EQ(s.tenderParts[0].refunded, 700);
  EXPECT_EQ(s.tenderParts[1].refunded, 300);

  // Sent again, the parts are found again.
  const SettlementCorrectionResult again = done(send(allocation));
  EXPECT_EQ(again.correction.id, r.correction.id);
  EXPECT_EQ(again.correction.amount, 1000);
  EXPECT_EQ(returnRows(settlement).size(), 2u);
}

TEST_F(SettlementCorrections, aDeliveredCafeteriaItemIsCreditedWithoutGoingBackToStock) {
  session = start().id;
  openShift();
  cola = seedProduct(QStringLiteral("كولا"), 10, 3000);
  colaRef = seedCharge(session, {{cola, 2, 1000, 600}}).front();
  const QString order = seedCafeteriaOrder(session, {400});
  const QString cafeItem = sync([&](AppDatabase& d) { return d.cafeteriaOrderItemsDao().getItemsByOrderId(order).front().id; });
  const QString cafeProduct = sync([&](AppDatabase& d) { return d.cafeteriaOrderItemsDao().getItemsByOrderId(order).front().productId; });
  // Raises the ordered quantity to match the snapshot below, so the tea can be credited as two
  // units.
  sql("UPDATE cafeteria_order_items SET quantity = 2 WHERE id = ?", {cafeItem});
  // The order is marked delivered before the session is completed. Delivery is what makes its line
  // creditable but not restockable.
  sql("UPDATE cafeteria_orders SET status = 'delivered' WHERE id = ?", {order});
  complete(session);
  SettlementAllocations snapshot;
  // The lines are worth 1000 + 140 and 400 + 56, which makes the settlement 1596 with 196 tax. The
  // cafeteria line also carries its order.
  snapshot.lines = {line(colaRef, cola, QStringLiteral("كولا"), 2, 1000, 140),
                    line(cafeItem, cafeProduct, QStringLiteral("شاي"), 2, 400, 56, true, order)};
  settlement = seedSettlement(session, 1596, 196, QStringLiteral("cash"), snapshot);

  const SettlementCorrectionSummary before = summary();
  ASSERT_EQ(before.lines.size(), 2u);
  EXPECT_FALSE(before.lines[1].restockable);  // the kitchen delivered it

  // The tea is named twice on purpose. Its entries are merged into one line of two units, which
  // keeps the place of the first mention, ahead of the cola.
  const SettlementCorrectionResult r = creditNote(
      session, std::nullopt, std::vector<CreditNoteLine>{{cafeItem, 1}, {colaRef, 1}, {cafeItem, 1}});
  // One cola of two is half of 1140, so 570. Both teas are the whole line, 456.
  EXPECT_EQ(r.correction.amount, 570 + 456);
  ASSERT_EQ(r.correction.lines.size(), 2u);
  EXPECT_FALSE(r.correction.lines[0].restocked);
  EXPECT_EQ(r.correction.lines[0].quantity, 2);
  const std::vector<TransactionItemModel> items = itemsOf(r.correction.id);
  // Only the cola gets an item row, as only it goes back to stock, with half of its 600 cost. The
  // two teas are recorded in the note of the return row instead.
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].productId, cola);
  EXPECT_EQ(items[0].totalCostSnapshot, -300);
  const TransactionModel row = returnRows(settlement).front();
  // Later summaries depend on this piece of the note, since the tea's credited units have no item
  // row to be counted from.
  EXPECT_TRUE(row.notes->contains(QStringLiteral("|unrestocked=") + cafeItem + QStringLiteral(":2|reason=")));
  EXPECT_EQ(stockOf(cafeProduct), 0);

  const SettlementCorrectionSummary after = summary();
  ASSERT_EQ(after.lines.size(), 1u);  // the tea is all credited and cannot be restocked
  EXPECT_EQ(after.lines[0].ref, colaRef);
  EXPECT_EQ(after.lines[0].creditedQuantity, 1);
  EXPECT_EQ(after.lines[0].restockedQuantity, 1);
  // A line whose units are all credited is still known: the refusal names the quantity.
  EXPECT_EQ(failureOf(corrections->issueCreditNote(admin, std::nullopt, std::nullopt,
                                                   std::vector<CreditNoteLine>{{cafeItem, 1}}, QStringLiteral("مرة أخرى"),
                                                   newId(), session))
                .code(),
            QStringLiteral("CREDIT_NOTE_LINE_EXCEEDS_QUANTITY"));
}

// The history reads its summaries together: each must read as it does alone, whatever the
// settlement's shape and however it was corrected.
TEST_F(SettlementCorrections, summariesReadTogetherAreTheSummariesReadAlone) {
  openShift();
  // The order of this list is used by index at the end: 0 cash, 1 and 2 mixed, 3 and 4 on account,
  // 5 cafeteria, 6 reversed card.
  std::vector<QString> sessions;

  // Cash over colas, one of them credited back into stock.
  seedCashSettlementWithColas();
  creditNote(session, std::nullopt, std::vector<CreditNoteLine>{{colaRef, 1}});
  sessions.push_back(session);

  // Card is part 0 and cash, the remainder, is part 1. It also moves session and settlement to the
  // new pair and records the session.
  auto mixedSettlement = [&](int64_t amount, int64_t tax, int64_t onCard) {
    session = completedSession();
    settlement = seedSettlement(session, amount, tax, QStringLiteral("mixed"), std::nullopt);
    sync([&](AppDatabase& d) {
      d.transactionTendersDao().insertParts(
          settlement, {{QStringLiteral("card"), onCard, std::nullopt}, {QStringLiteral("cash"), amount - onCard, std::nullopt}},
          DateTime::now());
    });
    sessions.push_back(session);
  };
  // Mixed, with a credit note spread over its parts; mixed and never corrected.
  mixedSettlement(1000, 140, 700);
  // The 300 is split as 200 from the card part and 100 from the cash part, which is the 200 looked
  // for at the end.
  done(corrections->issueCreditNote(admin, std::vector<RefundAllocationEntry>{{200, 0}, {100, 1}}, 300, std::nullopt,
                                    QStringLiteral("خطأ"), newId(), session));
  mixedSettlement(500, 70, 250);

  // Two on-account settlements of one customer, one credited into debt and money.
  const QString customer = seedCustomer(QStringLiteral("عميل آجل"));
  // Tax is 14 in a hundred: 420 on the 3000 and 168 on the 1200. Index 3 is the larger settlement.
  for (const int64_t amount : {3000, 1200}) {
    session = completedSession(customer);
    settlement = seedSettlement(session, amount, amount * 14 / 100, QStringLiteral("on_account"), std::nullopt, customer);
    sessions.push_back(session);
  }
  done(corrections->issueCreditNote(admin, std::nullopt, 1000, std::nullopt, QStringLiteral("خصم"), newId(), sessions[3]));

  // A delivered cafeteria line and a tab line.
  session = start().id;
  const QString tea = seedProduct(QStringLiteral("شاي"), 10, 1000);
  const QString teaRef = seedCharge(session, {{tea, 2, 1000, 600}}).front();
  const QString order = seedCafeteriaOrder(session, {400});
  const QString cafeItem = sync([&](AppDatabase& d) { return d.cafeteriaOrderItemsDao().getItemsByOrderId(order).front().id; });
  sql("UPDATE cafeteria_orders SET status = 'delivered' WHERE id = ?", {order});
  complete(session);
  SettlementAllocations snapshot;
  snapshot.lines = {line(teaRef, tea, QStringLiteral("شاي"), 2, 1000, 140),
                    line(cafeItem, QStringLiteral("p"), QStringLiteral("كيك"), 1, 400, 56, true, order)};
  settlement = seedSettlement(session, 1596, 196, QStringLiteral("cash"), snapshot);
  // Credits the single cake completely and one tea of two, so only the tea line should remain in
  // the summary.
  creditNote(session, std::nullopt, std::vector<CreditNoteLine>{{cafeItem, 1}, {teaRef, 1}});
  sessions.push_back(session);

  // A reversed card settlement.
  session = completedSession();
  settlement = seedSettlement(session, 800, 0, QStringLiteral("card"), std::nullopt);
  done(reverse());
  sessions.push_back(session);

  // Nine ids are asked for and seven summaries expected: the unknown session is left out without
  // failing the rest, and the padded id is trimmed to one already present.
  std::vector<QString> asked = sessions;
  asked.push_back(QStringLiteral("no-such-session"));
  asked.push_back(QLatin1Char(' ') + sessions[0] + QLatin1Char(' '));  // asked twice, once padded
  const std::map<QString, SettlementCorrectionSummary> together = done(corrections->getSummaries(asked));
  ASSERT_EQ(together.size(), sessions.size());
  for (const QString& id : sessions) {
    SCOPED_TRACE(id.toStdString());
    ASSERT_TRUE(together.contains(id));
    const SettlementCorrectionSummary alone = done(corrections->getSummary(id));
    // Compares whole summaries, so a difference in any compared field between the joint read and
    // the single read fails here, with the session named by the trace.
    EXPECT_EQ(together.at(id), alone);
  }
  EXPECT_EQ(together.at(sessions[1]).tenderParts.size(), 2u);
  EXPECT_EQ(together.at(sessions[1]).tenderParts[0].refunded, 200);
  EXPECT_EQ(together.at(sessions[2]).tenderParts[1].refunded, 0);
  // Both sessions belong to one customer, and the debt is the customer's, not the settlement's.
  EXPECT_EQ(together.at(sessions[3]).customerDebt, together.at(sessions[4]).customerDebt);
  EXPECT_EQ(together.at(sessions[5]).corrections.front().actorName, QStringLiteral("manager"));
  EXPECT_EQ(together.at(sessions[5]).lines.size(), 1u);  // the delivered cake is all credited
}

TEST_F(SettlementCorrections, aReversalReturnsOnlyTheUnitsThatCameBack) {
  seedCashSettlementWithColas();
  openShift();
  const QString water = seedProduct(QStringLiteral("مياه"), 0, 0);
  // Each of these three is refused for the returned units it names: more than the three sold, an
  // unknown line, and a quantity of zero. They must leave no reversal behind, or the valid one
  // below would be refused.
  EXPECT_EQ(failureOf(reverse({{colaRef, 4}})).code(), QStringLiteral("CREDIT_NOTE_LINE_EXCEEDS_QUANTITY"));
  EXPECT_EQ(failureOf(reverse({{QStringLiteral("nothing"), 1}})).code(), QStringLiteral("CREDIT_NOTE_LINE_NOT_FOUND"));
  EXPECT_EQ(failureOf(reverse({{colaRef, 0}})).code(), QStringLiteral("VALIDATION_ERROR"));
  (void)water;

  const int64_t before = stockOf(cola);
  // The money is reversed in full although only one cola of three came back. Returned units decide
  // the stock and not the amount.
  const SettlementCorrectionResult r = done(reverse({{colaRef, 1}}));
  EXPECT_EQ(r.correction.amount, 1140);
  EXPECT_TRUE(r.correction.lines.empty());
  EXPECT_EQ(stockOf(cola), before + 1);
  const SettlementCorrectionSummary s = summary();
  EXPECT_TRUE(s.isFullyReversed());
  // The line is still listed because two units have not been restocked. The reversal counts as
  // restocking and not as crediting, so the credited quantity stays 0.
  ASSERT_EQ(s.lines.size(), 1u);
  EXPECT_EQ(s.lines[0].restockedQuantity, 1);
  EXPECT_EQ(s.lines[0].creditedQuantity, 0);
}

TEST_F(SettlementCorrections, returnedUnitsOfAnUnknownCostKeepNoCostSnapshot) {
  session = completedSession();
  openShift();
  cola = seedProduct(QStringLiteral("كولا"), 0, 0);
  // The charge is seeded with no cost at all, which is different from a cost of 0.
  colaRef = seedCharge(session, {{cola, 1, 1000, std::nullopt}}).front();
  SettlementAllocations snapshot;
  snapshot.lines = {line(colaRef, cola, QStringLiteral("كولا"), 1, 1000, 0)};
  settlement = seedSettlement(session, 1000, 0, QStringLiteral("card"), snapshot);
  const SettlementCorrectionResult r = creditNote(session, std::nullopt, std::vector<CreditNoteLine>{{colaRef, 1}});
  const std::vector<TransactionItemModel> items = itemsOf(r.correction.id);
  ASSERT_EQ(items.size(), 1u);
  // An unknown cost has to stay unknown: a 0 here would claim that the returned unit was free.
  EXPECT_EQ(items[0].totalCostSnapshot, std::nullopt);
  EXPECT_EQ(items[0].costBasis, std::nullopt);
}

// A settlement of 0 paid wholly with points can still be reversed once, to give the points back.
TEST_F(SettlementCorrections, aZeroSettlementWithARedemptionIsReversedOnceAndNeverCredited) {
  session = completedSession();
  SettlementAllocations snapshot;
  // The redemption entry in the snapshot is what leaves something to reverse when no money was
  // paid.
  snapshot.loyaltyRedeemEntryId = newId();
  settlement = seedSettlement(session, 0, 0, QStringLiteral("cash"), snapshot);
  const SettlementCorrectionSummary s = summary();
  EXPECT_TRUE(s.isReversalOnly());
  EXPECT_EQ(s.status(), SettlementCorrectionStatus::none);

  // No shift has been opened, yet this cash settlement is reversed, because an amount of 0 takes
  // nothing out of the drawer.
  const SettlementCorrectionResult r = done(reverse());
  EXPECT_EQ(r.correction.amount, 0);
  ASSERT_EQ(returnRows(settlement).size(), 1u);
  // A return row is written even for 0, and the refusal of a second reversal below shows that the
  // first one is remembered.
  EXPECT_EQ(returnRows(settlement)[0].amount, 0);
  EXPECT_TRUE(summary().isFullyReversed());
  EXPECT_EQ(failureOf(reverse()).code(), QStringLiteral("SETTLEMENT_ALREADY_REVERSED"));
  EXPECT_EQ(failureOf(corrections->issueCreditNote(admin, std::nullopt, 1, std::nullopt, QStringLiteral("x"), newId(), session))
                .code(),
            QStringLiteral("SETTLEMENT_NOTHING_LEFT"));
}

// A hook that records the context it was given and then fails, so a test can prove both that it
// was reached and that its failure undoes the correction.
class ThrowingHook final : public SettlementCorrectionHook {
 public:
  void afterCorrection(const SettlementCorrectionContext& context) override {
    seen = context;
    // The context is stored before the throw. The code given here is expected to reach the caller
    // unchanged.
    throw DatabaseException(QStringLiteral("تعذر تحديث النقاط"), QStringLiteral("LOYALTY_FAILED"));
  }
  std::optional<SettlementCorrectionContext> seen;
};

TEST_F(SettlementCorrections, aFailingHookLeavesNothingBehind) {
  seedCashSettlementWithColas();
  openShift();
  auto hook = std::make_shared<ThrowingHook>();
  // The hook list is set before the repository is rebuilt, so that the new repository runs with
  // it.
  hooks = {hook};
  rebuildRepository();
  const int64_t before = stockOf(cola);
  // Counted beforehand because seeding may have written movements of its own. The test needs the
  // number unchanged, not zero.
  const int64_t movements = countOf("SELECT COUNT(*) FROM inventory_movements");
  const Failure f = failureOf(corrections->issueCreditNote(admin, std::nullopt, std::nullopt,
                                                           std::vector<CreditNoteLine>{{colaRef, 2}},
                                                           QStringLiteral("خطأ"), newId(), session));
  EXPECT_EQ(f.code(), QStringLiteral("LOYALTY_FAILED"));
  ASSERT_TRUE(hook->seen.has_value());
  // Proves that the correction had already been given its id and row when the hook ran, so the
  // empty tables below are the result of a rollback.
  EXPECT_EQ(hook->seen->transactionIds, std::vector<QString>{hook->seen->correction.id});
  ASSERT_TRUE(hook->seen->allocations.has_value());
  EXPECT_TRUE(returnRows(settlement).empty());
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM transaction_items WHERE original_item_id = ?", {colaRef}), 0);
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM inventory_movements"), movements);
  EXPECT_EQ(countOf("SELECT COUNT(*) FROM audit_logs WHERE action = 'settlementCorrection'"), 0);
  EXPECT_EQ(stockOf(cola), before);
}

TEST_F(SettlementCorrections, refusalsOfTheSettlementItself) {
  // Still running: no settlement to correct.
  const Session running = start();
  session = running.id;
  EXPECT_EQ(testing::await(corrections->getSummary(session)).failure().code(), QStringLiteral("SETTLEMENT_NOT_FOUND"));
  // Completing by SQL writes no settlement row, so a finished session without one gets the same
  // answer as a running one.
  sql("UPDATE sessions SET status = 'completed' WHERE id = ?", {session});
  // The status update above does not touch the resource, so it is released by hand before another
  // session is created below.
  sql("UPDATE resources SET status = 'available'");
  EXPECT_EQ(testing::await(corrections->getSummary(session)).failure().code(), QStringLiteral("SETTLEMENT_NOT_FOUND"));

  // A snapshot that cannot be read: neither a summary nor a correction.
  settlement = seedSettlement(session, 1000, 0, QStringLiteral("card"), std::nullopt, std::nullopt,
                              QStringLiteral("تسوية جلسة|settlement_allocations_v1={not json"));
  const Failure unreadable = testing::await(corrections->getSummary(session)).failure();
  EXPECT_EQ(unreadable.code(), QStringLiteral("SETTLEMENT_SNAPSHOT_UNREADABLE"));
  EXPECT_EQ(unreadable.kind(), FailureKind::Conflict);
  EXPECT_FALSE(unreadable.message().isEmpty());
  EXPECT_EQ(failureOf(reverse()).code(), QStringLiteral("SETTLEMENT_SNAPSHOT_UNREADABLE"));
  EXPECT_EQ(failureOf(corrections->issueCreditNote(admin, std::nullopt, 100, std::nullopt, QStringLiteral("x"), newId(), session))
                .code(),
            QStringLiteral("SETTLEMENT_SNAPSHOT_UNREADABLE"));

  // Two settlement rows: the keyed one is corrected.
  const QString other = completedSession();
  // The stray row has no idempotency key and is dated a minute back, so picking a settlement by
  // its age alone could choose the wrong one.
  sync([&](AppDatabase& d) {
    auto stray = TransactionsCompanion::insert(newId(), QStringLiteral("session_settlement"), 10, QStringLiteral("card"), employee,
                                               DateTime::now().addSeconds(-60), DateTime::now());
    stray.sessionId = std::optional<QString>(other);
    d.transactions().insert(stray);
  });
  const QString keyed = seedSettlement(other, 2000, 0, QStringLiteral("card"), std::nullopt);
  EXPECT_EQ(done(corrections->getSummary(other)).settlementId, keyed);
  // Read together, the unreadable and the unknown session are left out; the other reads as alone.
  const auto together = done(corrections->getSummaries({session, other, QStringLiteral("no-such-session")}));
  // Alone, the unreadable session is a failure; in a joint read it is only absent, so one bad
  // settlement does not hide the others.
  ASSERT_EQ(together.size(), 1u);
  EXPECT_EQ(together.at(other), done(corrections->getSummary(other)));

  // Rights are read afresh: the cashier may not correct.
  session = other;
  const Failure denied = failureOf(
      corrections->reverseSettlement(employee, std::nullopt, QStringLiteral("x"), {}, session));
  EXPECT_EQ(denied.code(), QStringLiteral("PERMISSION_DENIED"));
}

TEST_F(SettlementCorrections, theReasonIsKeptOnOneLineInTheNotes) {
  session = completedSession();
  settlement = seedSettlement(session, 1000, 0, QStringLiteral("card"), std::nullopt);
  const SettlementCorrectionResult r =
      done(corrections->issueCreditNote(admin, std::nullopt, 100, std::nullopt, QStringLiteral("  خطأ||في\r\nالمبلغ "),
                                        newId(), session));
  // The result keeps the reason as typed, with only its ends trimmed.
  EXPECT_EQ(r.correction.reason, QStringLiteral("خطأ||في\r\nالمبلغ"));
  // In the note a bar separates the fields, so bars and line breaks inside the reason are
  // replaced, each run by a single space. The summary reads the reason from the note and therefore
  // shows this flattened form.
  EXPECT_TRUE(returnRows(settlement)[0].notes->endsWith(QStringLiteral("|reason=خطأ في المبلغ")));
  EXPECT_EQ(summary().corrections[0].reason, QStringLiteral("خطأ في المبلغ"));
}

// The session id is made up and nothing is seeded, so these answers have to come from the checks
// on the request and not from a lookup.
TEST_F(SettlementCorrections, theUseCasesCheckTheRequestFirst) {
  const IssueSettlementCreditNote issue(corrections);
  const ReverseSettlement reverseCase(corrections);
  struct Case {
    IssueSettlementCreditNoteParams params;
    const char* code;
    const char* message;
  };
  const QString s = newId();
  // An amount and lines exclude each other, and giving neither gets the same message. An empty
  // list of lines counts as giving none.
  const Case cases[] = {
      {{s, QStringLiteral("r"), QStringLiteral("  "), admin, 100, std::nullopt, std::nullopt}, "VOID_REASON_REQUIRED", "سبب التصحيح مطلوب"},
      {{s, QStringLiteral(" "), QStringLiteral("x"), admin, 100, std::nullopt, std::nullopt}, "VALIDATION_ERROR", "بيانات التصحيح غير مكتملة"},
      {{s, QStringLiteral("r"), QStringLiteral("x"), admin, 100, std::vector<CreditNoteLine>{{QStringLiteral("a"), 1}}, std::nullopt},
       "VALIDATION_ERROR", "حدد مبلغ الإشعار أو بنوده، وليس الاثنين معاً"},
      {{s, QStringLiteral("r"), QStringLiteral("x"), admin, std::nullopt, std::vector<CreditNoteLine>{}, std::nullopt},
       "VALIDATION_ERROR", "حدد مبلغ الإشعار أو بنوده، وليس الاثنين معاً"},
      {{s, QStringLiteral("r"), QStringLiteral("x"), admin, 0, std::nullopt, std::nullopt}, "VALIDATION_ERROR", "مبلغ الإشعار يجب أن يكون موجباً"},
  };
  for (const Case& c : cases) {
    const Failure f = testing::await(issue.call(c.params)).failure();
    EXPECT_EQ(f.code(), QString::fromLatin1(c.code)) << c.message;
    EXPECT_EQ(f.message(), QString::fromUtf8(c.message));
  }
  // A blank reason gets the same code from both use cases, so a caller can treat the two alike.
  EXPECT_EQ(testing::await(reverseCase.call({s, QStringLiteral(" "), admin, {}, std::nullopt})).failure().code(),
            QStringLiteral("VOID_REASON_REQUIRED"));
}

// Fails the way a printer at work does: print returns normally and the error arrives later through
// its future.
class JammedPrinter final : public PrinterAdapter {
 public:
  QFuture<void> print(const PrinterPrintRequest&) override {
    return QtConcurrent::run([] { throw PrinterAdapterException(QStringLiteral("نفد الورق")); });
  }
};

TEST_F(SettlementCorrections, theCorrectionAnswersOnceItsReceiptIsQueuedAndThePrintEndsOnItsJob) {
  session = completedSession();
  // Paid by card, so the credit notes below need no shift. At 100 each they stay far within the
  // 5000.
  settlement = seedSettlement(session, 5000, 0, QStringLiteral("card"), std::nullopt);
  auto prefs = std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>());
  auto settings = std::make_shared<PrinterSettingsRepository>(prefs);
  auto jobs = std::make_shared<PrintJobRepository>(db, settings);
  // Finds the print job by the correction it was made for. An empty answer means there is no such
  // job yet, which lets the waits below poll it.
  const auto jobStatus = [&](const QString& correctionId) {
    const auto job = sync([&](AppDatabase& d) { return d.printJobs().lookup("WHERE source_id = ?", {correctionId}); });
    return job ? job->status : QString();
  };

  // A printer that does not answer holds nothing up.
  auto held = std::make_shared<testing::HeldPrinter>();
  rebuildRepository(jobs, std::make_shared<ReceiptPrintDispatcher>(jobs, held));
  // This returns while the printer is still holding the receipt. Had the correction waited for the
  // print, the test would stop here, as the release comes later.
  const SettlementCorrectionResult waiting = creditNote(session, 100);
  // Here false means that the receipt was queued, not that it was printed.
  EXPECT_FALSE(waiting.receiptFailed);
  // The dispatcher works in its own time, so the test waits for the job to reach the printer
  // before releasing it.
  ASSERT_TRUE(QTest::qWaitFor([&] { return held->holding() == 1; }));
  held->release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return jobStatus(waiting.correction.id) == "printed"; }, 10000));

  // A jammed one fails on its job, for a retry from the print queue, and the screen that made the
  // correction learns it from the dispatcher afterwards.
  auto jammedDispatcher = std::make_shared<ReceiptPrintDispatcher>(jobs, std::make_shared<JammedPrinter>());
  // A dispatcher is fixed when the repository is built, so changing printers takes a rebuild. The
  // job repository stays the same.
  rebuildRepository(jobs, jammedDispatcher);
  const SettlementCorrectionResult jammed = creditNote(session, 100);
  EXPECT_FALSE(jammed.receiptFailed);
  // The outcome is looked up by the kind of source and the correction's id, so a screen needs
  // nothing more than the result it already has.
  const ReceiptPrintOutcome told =
      testing::await(jammedDispatcher->receiptOutcome(QStringLiteral("settlement_correction"), jammed.correction.id));
  EXPECT_TRUE(told.failed);
  EXPECT_EQ(told.message, QStringLiteral("نفد الورق"));
  EXPECT_EQ(jobStatus(jammed.correction.id), "failed");

  // Without a print queue the receipt cannot even be queued.
  rebuildRepository(nullptr, nullptr);
  // The correction itself still succeeds; only the flag tells the caller that no receipt will
  // come.
  EXPECT_TRUE(creditNote(session, 100).receiptFailed);
}

}  // namespace
}  // namespace orvanta
