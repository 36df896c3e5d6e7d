/*
 * Checks the loyalty points ledger from the money rows that trigger it up to the repository. Most
 * tests write a transaction with money(), run LoyaltyLedger on its id and compare the signed
 * entries by kind: earn and restore add points, redeem and reverse take them away. Corrections are
 * cumulative: the ledger works out what should have been offset for the money returned so far and
 * writes just the difference. Rows must therefore exist before the correcting call, and their
 * order decides the amounts.
 */
#include "core/database/daos/settings_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/shifts_table.h"
#include "features/customers/data/datasources/customer_credit_local_data_source.h"
#include "features/customers/data/repositories/loyalty_repository_impl.h"
#include "features/customers/domain/services/loyalty_ledger.h"
#include "features/customers/domain/services/loyalty_settlement_correction_hook.h"

#include "../customers_fixture.h"

#include <limits>

namespace orvanta {
namespace {

using testing::CustomersTest;
using testing::newId;
using testing::outcomeOf;
using testing::kCustomerDay;

// A database with the loyalty programme on at the default rates (1 point per 10.00, a point worth
// 0.50) and helpers that write money rows as a paying command would.
class Loyalty : public CustomersTest {
 protected:
  // The base SetUp has to come first; the settings row written here is what turns the programme on
  // for the test body.
  void SetUp() override {
    CustomersTest::SetUp();
    setProgramme(true);
  }

  // Replacing the row lets a test switch the programme off and on again in the middle without a
  // duplicate key.
  void setProgramme(bool on) {
    sql("INSERT OR REPLACE INTO settings (key, value, data_type, updated_at) VALUES ('loyalty_enabled', ?, 'bool', ?)",
        {on ? QStringLiteral("true") : QStringLiteral("false"), kCustomerDay});
  }
  void setInt(const char* key, int64_t value) {
    sql("INSERT OR REPLACE INTO settings (key, value, data_type, updated_at) VALUES (?, ?, 'int', ?)",
        {QString::fromLatin1(key), QString::number(value), kCustomerDay});
  }

  // The tests fill this by position, as in {"return", -3000, "cash", customer, sale, 0,
  // std::nullopt, 1}, so reordering the fields would silently change or break them. Money given
  // back has a negative amount, and minute is counted from kCustomerDay.
  struct Row {
    const char* type = "sale";
    int64_t amount = 0;
    const char* method = "cash";
    std::optional<QString> customer = std::nullopt;
    std::optional<QString> originalSale = std::nullopt;
    int64_t discount = 0;
    std::optional<QString> sessionId = std::nullopt;
    int minute = 0;
  };
  // Inserts the transaction and nothing else: no points move until the test calls earn, redeem or
  // a correction with the returned id.
  QString money(const Row& r) {
    const QString id = newId();
    const DateTime at = kCustomerDay.addSeconds(60 * r.minute);
    sync([&](AppDatabase& d) {
      auto row = TransactionsCompanion::insert(id, QString::fromLatin1(r.type), r.amount, QString::fromLatin1(r.method),
                                               admin, at, at);
      row.customerId = r.customer;
      row.originalSaleId = r.originalSale;
      row.discount = r.discount;
      row.sessionId = r.sessionId;
      d.transactions().insert(row);
    });
    return id;
  }

  // The ledger object is a temporary that lives for this one call, so the work must return plain
  // values and never a reference into the ledger.
  template <class Work>
  auto ledger(Work work) {
    return sync([&](AppDatabase& d) { return work(LoyaltyLedger(d)); });
  }
  std::optional<QString> earn(const QString& id) {
    return ledger([&](const LoyaltyLedger& l) { return l.earn(id); });
  }
  // The default correction carries no scope, which makes the points follow the money returned; a
  // test passes fullSettlement to get everything back.
  void correct(const QString& returnId, LoyaltyReturnCorrection c = {}) {
    ledger([&](const LoyaltyLedger& l) { l.correctReturn(returnId, c); return 0; });
  }
  int64_t balance(const QString& customer) {
    return sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().balance(customer); });
  }
  // Ordering by rowid gives the order of writing, so front() is the first entry of a kind and
  // back() the latest.
  std::vector<LoyaltyEntryModel> entries(const char* kind) {
    return sync([&](AppDatabase& d) {
      return d.loyaltyEntries().list("WHERE kind = ? ORDER BY rowid", {QString::fromLatin1(kind)});
    });
  }
  // Keeps the signs and the order of writing, so one comparison checks the count, the amounts and
  // the sequence of corrections.
  std::vector<int64_t> pointsOf(const char* kind) {
    std::vector<int64_t> out;
    for (const auto& e : entries(kind)) out.push_back(e.points);
    return out;
  }

  // Seeded while the fixture is constructed, before SetUp turns the programme on.
  QString customer = seedCustomer(QStringLiteral("سارة"));
};

TEST_F(Loyalty, EarningFollowsTheCollectedMoneyAndTheRates) {
  struct Case {
    const char* type;
    int64_t amount;
    const char* method;
    std::optional<int64_t> points;
  };
  // Points are whole units of 1000 and the remainder is dropped: 2550 gives 2 and 999 gives 0,
  // which writes no entry. The payment method matters as well: an on-account sale has collected
  // nothing yet and earns nothing, whatever its size.
  const Case cases[] = {
      {"sale", 999, "cash", std::nullopt},        {"sale", 1000, "cash", 1},
      {"sale", 2550, "card", 2},                  {"session_settlement", 2999, "mixed", 2},
      {"debt_collection", 10000, "eWallet", 10},  {"package_sale", 30000, "cash", 30},
      {"sale", 50000, "on_account", std::nullopt}, {"return", -5000, "cash", std::nullopt},
  };
  for (const Case& c : cases) {
    const QString id = money({c.type, c.amount, c.method, customer});
    const auto entry = earn(id);
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.amount) + " " + c.method);
    ASSERT_EQ(entry.has_value(), c.points.has_value());
    if (!entry) continue;
    const auto row = sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().getById(*entry); });
    EXPECT_EQ(row->points, *c.points);
    // The basis is the full collected amount, not the part rounded down to whole units: 2550 stays
    // 2550 beside 2 points.
    EXPECT_EQ(row->moneyBasis, c.amount);
    EXPECT_EQ(row->transactionId, std::optional(id));
    // The key is built from the transaction id, which ties a repeated earn to the entry that
    // already exists.
    EXPECT_EQ(row->idempotencyKey, QStringLiteral("loyalty-earn:") + id);
    EXPECT_EQ(row->ratePointsPerUnit, std::optional<int64_t>(1));
    EXPECT_EQ(earn(id), entry) << "a second earn finds the first entry";
  }
  // Five of the eight cases earn, and their second earn calls added nothing.
  EXPECT_EQ(entries("earn").size(), 5u);
  EXPECT_FALSE(earn(money({"sale", 5000, "cash", std::nullopt}))) << "a walk-in sale earns nothing";

  EXPECT_EQ(outcomeOf([&] { earn(newId()); }).left(29), QStringLiteral("LOYALTY_TRANSACTION_NOT_FOUND"));
  // Points past 64 bits refuse the command and write no entry.
  setInt("loyalty_points_per_unit", 4000000000000000000);
  // 3000 is three units, and three times 4000000000000000000 is above the 64-bit limit of about
  // 9.22 times 10 to the 18th; two units would still fit.
  EXPECT_EQ(outcomeOf([&] { earn(money({"sale", 3000, "cash", customer})); }).section(':', 0, 0),
            QStringLiteral("MONEY_ARITHMETIC_OVERFLOW"));
  EXPECT_EQ(entries("earn").size(), 5u);
  // The rate goes back to 1 first, so the next failure can come from the zero unit alone.
  setInt("loyalty_points_per_unit", 1);
  setInt("loyalty_unit_piastres", 0);
  EXPECT_EQ(outcomeOf([&] { earn(money({"sale", 5000, "cash", customer})); }),
            QStringLiteral("LOYALTY_RATE_INVALID: معدلات الولاء يجب أن تكون أعداداً صحيحة موجبة"));
  setProgramme(false);
  // The unit is still 0 here, so an empty result instead of an error shows that the switch is
  // looked at before the rates.
  EXPECT_FALSE(earn(money({"sale", 5000, "cash", customer})));
}

TEST_F(Loyalty, ARedemptionIsCheckedInOrder) {
  earn(money({"sale", 10000, "cash", customer}));  // 10 points
  const QString owing = seedCustomer(QStringLiteral("مدين"));
  sync([&](AppDatabase& d) {
    d.loyaltyEntriesDao().insertEntry([&] {
      // A negative balance, which is allowed in the ledger, for the check that such a customer
      // cannot spend even one point.
      auto e = LoyaltyEntriesCompanion::insert(newId(), owing, QStringLiteral("adjust"), -5, newId(), kCustomerDay);
      e.reason = std::optional<QString>(QStringLiteral("تصحيح"));
      return e;
    }());
  });
  const QString survivor = seedCustomer(QStringLiteral("باقٍ"));
  const QString merged = seedCustomer(QStringLiteral("مدمج"));
  sql("UPDATE customers SET is_deleted = 1, merged_into_id = ? WHERE id = ?", {survivor, merged});
  const QString archived = seedCustomer(QStringLiteral("مؤرشف"));
  sql("UPDATE customers SET is_deleted = 1 WHERE id = ?", {archived});

  // Folds both outcomes into one string: the value in piastres when the call succeeds, otherwise
  // the error code in front of the colon.
  auto value = [&](int64_t bill, std::optional<QString> who, int64_t points) {
    QString out;
    const QString thrown = outcomeOf([&] {
      out = QString::number(ledger([&](const LoyaltyLedger& l) { return l.redemptionValue(bill, who, points); }));
    });
    return thrown.isEmpty() ? out : thrown.section(QLatin1Char(':'), 0, 0);
  };
  // 10 points at 50 are worth 500, so a bill of 500 is covered exactly and a bill of 499 is
  // exceeded by 1.
  EXPECT_EQ(value(500, customer, 10), QStringLiteral("500")) << "a value equal to the bill is accepted";
  EXPECT_EQ(value(499, customer, 10), QStringLiteral("LOYALTY_EXCEEDS_BILL"));
  // 11 points would be worth 550, well within the bill, so the balance of 10 is what refuses it.
  EXPECT_EQ(value(5000, customer, 11), QStringLiteral("LOYALTY_INSUFFICIENT_POINTS"));
  EXPECT_EQ(value(5000, owing, 1), QStringLiteral("LOYALTY_INSUFFICIENT_POINTS"));
  EXPECT_EQ(value(5000, customer, -1), QStringLiteral("LOYALTY_POINTS_INVALID"));
  EXPECT_EQ(value(5000, QStringLiteral("  "), 1), QStringLiteral("LOYALTY_CUSTOMER_REQUIRED"));
  // Spending does not move on to the survivor as the repository's reads do; the caller has to name
  // the surviving customer.
  EXPECT_EQ(value(5000, merged, 1), QStringLiteral("CUSTOMER_MERGED"));
  EXPECT_EQ(value(5000, archived, 1), QStringLiteral("NOT_FOUND"));
  setProgramme(false);
  // Zero points pass with no customer and with the programme off, so a bill without a redemption
  // can go through the same check.
  EXPECT_EQ(value(5000, std::nullopt, 0), QStringLiteral("0"));
  EXPECT_EQ(value(5000, customer, 1), QStringLiteral("LOYALTY_DISABLED"));
}

TEST_F(Loyalty, RedeemWritesOnePerSaleOrSessionAndDiscountComesOutOfNetAndTax) {
  const QString sale = money({"sale", 4000, "cash", customer});
  // This customer has earned nothing, and redeem still writes the entry. Whether there are enough
  // points is decided by redemptionValue, which has to be asked beforehand.
  const auto first = ledger([&](const LoyaltyLedger& l) { return l.redeem(sale, 20, 1000); });
  ASSERT_TRUE(first);
  EXPECT_EQ(ledger([&](const LoyaltyLedger& l) { return l.redeem(sale, 20, 1000); }), first);
  // Zero points give no entry id, even though this sale already has a redemption that could have
  // been found.
  EXPECT_FALSE(ledger([&](const LoyaltyLedger& l) { return l.redeem(sale, 0, 0); }));
  const auto row = entries("redeem").front();
  EXPECT_EQ(row.points, -20);
  EXPECT_EQ(row.moneyBasis, 1000);
  EXPECT_EQ(row.redeemValuePiastres, std::optional<int64_t>(50));
  EXPECT_EQ(row.idempotencyKey, QStringLiteral("loyalty-redeem:sale:") + sale);

  const QString session = addSession(customer, "completed");
  const QString settlement = money({"session_settlement", 3000, "cash", customer, std::nullopt, 0, session});
  (void)ledger([&](const LoyaltyLedger& l) { return l.redeem(settlement, 2, 100); });
  // A settlement is keyed by its session and not by its transaction, so the limit of one
  // redemption holds for the session.
  EXPECT_EQ(entries("redeem").back().idempotencyKey, QStringLiteral("loyalty-redeem:session:") + session);

  const InvoiceQuote quote = InvoiceCalculator::quote({6000, 4000}, 1400);  // net 10000, tax 1400
  // The discount includes tax: 1140 splits into 1000 of net and 140 of tax, in the same proportion
  // as 10000 to 1400. That leaves 9000 and 1260, so tax remains 14 percent of net.
  const InvoiceQuote discounted = LoyaltyLedger::discountedInvoice(quote, {6000, 4000}, 1140);
  EXPECT_EQ(discounted.total, quote.total - 1140);
  EXPECT_EQ(discounted.net, 9000);
  EXPECT_EQ(discounted.tax, 1260);
  EXPECT_EQ(LoyaltyLedger::discountedInvoice(quote, {6000, 4000}, 0), quote);
}

TEST_F(Loyalty, PartialReturnsOffsetCumulativelyAndOncePerReturn) {
  const QString sale = money({"sale", 10000, "cash", customer});  // 10 points
  earn(sale);
  const QString first = money({"return", -3000, "cash", customer, sale, 0, std::nullopt, 1});
  correct(first);
  correct(first);
  // The rest comes back as three rows, one per tender part: the first call offsets the whole share.
  QStringList rest;
  // The three parts are written before any of them is corrected. The first call then sees 10000
  // returned in total, is due 10 points, subtracts the 3 already taken and writes -7; the other
  // two calls find nothing left.
  for (int64_t part : {-4000, -2000, -1000}) rest << money({"return", part, "card", customer, sale, 0, std::nullopt, 2});
  for (const QString& id : rest) correct(id);
  EXPECT_EQ(pointsOf("reverse"), (std::vector<int64_t>{-3, -7}));
  EXPECT_EQ(balance(customer), 0);
  // Each reversal points back to the entry it offsets, and its basis is the positive amount of
  // money returned.
  EXPECT_EQ(entries("reverse").front().sourceEntryId, std::optional(entries("earn").front().id));
  EXPECT_EQ(entries("reverse").front().moneyBasis, 3000);
}

TEST_F(Loyalty, SpentPointsComeBackByMoneyOrInFull) {
  earn(money({"sale", 100000, "cash", customer}));  // 100 points to spend
  // A sale paid wholly with points: its loyalty discount is the base of the give-back.
  const QString free = money({"sale", 0, "cash", customer, std::nullopt, 2000});
  ledger([&](const LoyaltyLedger& l) { return l.redeem(free, 40, 2000); });
  // No money was paid, so the share is taken from the discount: 500 of 2000 gives back 10 of the
  // 40 points.
  correct(money({"return", 0, "cash", customer, free, -500, std::nullopt, 1}));
  EXPECT_EQ(pointsOf("restore"), (std::vector<int64_t>{10}));

  // A paid sale returned by a credit note of a quarter, then fully reversed.
  const QString paid = money({"sale", 8000, "cash", customer});
  ledger([&](const LoyaltyLedger& l) { return l.redeem(paid, 20, 1000); });
  // 2000 of the 8000 paid is a quarter, which gives back 5 of the 20 points.
  correct(money({"return", -2000, "cash", customer, paid, 0, std::nullopt, 2}));
  EXPECT_EQ(pointsOf("restore").back(), 5);
  // By money this return of 1 would give back nothing more. The fullSettlement scope ignores the
  // amount and restores the remaining 20 - 5 = 15 points.
  correct(money({"return", -1, "cash", customer, paid, 0, std::nullopt, 3}),
          {std::nullopt, std::nullopt, LoyaltyCorrectionScope::fullSettlement});
  EXPECT_EQ(pointsOf("restore").back(), 15) << "the full reversal gives back every spent point";
}

TEST_F(Loyalty, ARefundWhileTheProgrammeIsOffIsMadeUpByTheNextOne) {
  const QString sale = money({"sale", 10000, "cash", customer});
  earn(sale);
  setProgramme(false);
  correct(money({"return", -5000, "cash", customer, sale, 0, std::nullopt, 1}));
  EXPECT_TRUE(entries("reverse").empty());
  setProgramme(true);
  // The return made while the programme was off wrote no entry, but its money still counts: 6000
  // returned of 10000 is due 6 points, and none were taken before.
  correct(money({"return", -1000, "cash", customer, sale, 0, std::nullopt, 2}));
  EXPECT_EQ(pointsOf("reverse"), (std::vector<int64_t>{-6}));
}

TEST_F(Loyalty, MoneyPaidBackForAnOnAccountSaleTakesPointsFromTheCollectionsOldestFirst) {
  const QString onAccount = money({"sale", 20000, "on_account", customer});
  EXPECT_FALSE(earn(onAccount));
  // The minutes put c1 before c2, which is the order the refund takes points from them.
  const QString c1 = money({"debt_collection", 10000, "cash", customer, std::nullopt, 0, std::nullopt, 1});
  const QString c2 = money({"debt_collection", 5000, "cash", customer, std::nullopt, 0, std::nullopt, 2});
  const auto e1 = earn(c1);
  const auto e2 = earn(c2);
  // A refund of 12000 takes 12 points: the 10 that c1 earned, then 2 of the 5 from c2. The
  // on-account sale has no earn entry of its own to offset.
  const QString refund = money({"return", -12000, "cash", customer, onAccount, 0, std::nullopt, 3});
  correct(refund);
  correct(refund);
  const auto reversed = entries("reverse");
  ASSERT_EQ(reversed.size(), 1u);
  EXPECT_EQ(reversed[0].points, -12);
  EXPECT_EQ(reversed[0].sourceEntryId, e1);
  // One entry covers both collections. It can name a single source, so the split is kept as JSON
  // in the reason, where collectionAllocations reads it back.
  EXPECT_EQ(reversed[0].reason, std::optional(QStringLiteral(R"({"collection_allocations":{"%1":10,"%2":2}})").arg(*e1, *e2)));
  const auto allocations = LoyaltyLedger::collectionAllocations(reversed[0].reason);
  EXPECT_EQ(allocations, (std::map<QString, int64_t>{{*e1, 10}, {*e2, 2}}));
  // Reasons typed by people share this column, so text that is not an allocation has to give an
  // empty map and not an error.
  for (const std::optional<QString>& plain : {std::optional<QString>(QStringLiteral("تصحيح")),
                                              std::optional<QString>(QString()), std::optional<QString>(),
                                              std::optional<QString>(QStringLiteral(R"( {"collection_allocations":{}})"))}) {
    EXPECT_TRUE(LoyaltyLedger::collectionAllocations(plain).empty());
  }
  // Debt taken off (an on-account return) pays nothing back and takes nothing more.
  correct(money({"return", -3000, "on_account", customer, onAccount, 0, std::nullopt, 4}));
  EXPECT_EQ(entries("reverse").size(), 1u);
}

TEST_F(Loyalty, ADebtCollectionEarnsInsideItsOwnTransaction) {
  money({"sale", 20000, "on_account", customer});
  sync([&](AppDatabase& d) {
    d.shifts().insert(ShiftsCompanion::insert(newId(), admin, 0, kCustomerDay, kCustomerDay, kCustomerDay));
  });
  const CustomerCreditLocalDataSource credit(clock);
  // The test never calls earn itself: 15000 collected brings 15 points from within collectDebt,
  // linked to the transaction on the receipt.
  const auto receipt = sync([&](AppDatabase& d) {
    return credit.collectDebt(d, admin, 15000, customer, PaymentMethodKind::cash, QStringLiteral("req-1"));
  });
  EXPECT_EQ(balance(customer), 15);
  EXPECT_EQ(entries("earn").front().transactionId, std::optional(receipt.transactionId));
}

TEST_F(Loyalty, APackageRefundTakesBackThePackageSaleShare) {
  const QString sale = money({"package_sale", 30000, "cash", customer});
  earn(sale);
  auto refund = [&](int64_t amount, int minute) {
    const QString id = money({"package_refund", amount, "cash", customer, sale, 0, std::nullopt, minute});
    // Package refunds have their own entry point, but they are offset cumulatively like returns.
    ledger([&](const LoyaltyLedger& l) { l.reversePackageRefund(id); return 0; });
  };
  refund(-10000, 1);
  // Now 30000 of 30000 is refunded, so 30 points are due and the 10 already taken leave 20.
  refund(-20000, 2);
  EXPECT_EQ(pointsOf("reverse"), (std::vector<int64_t>{-10, -20}));
}

TEST_F(Loyalty, TheSettlementHookGivesBackEverythingOnAReversalAndAShareOnACreditNote) {
  const QString session = addSession(customer, "completed");
  const QString settlement = money({"session_settlement", 10000, "cash", customer, std::nullopt, 0, session});
  const auto earned = earn(settlement);
  // Adds 20 points from another sale, so the balance does not rest on the settlement alone.
  earn(money({"sale", 20000, "cash", customer}));
  const auto spent = ledger([&](const LoyaltyLedger& l) { return l.redeem(settlement, 10, 500); });
  SettlementAllocations allocations;
  allocations.loyaltyEarnEntryId = earned;
  allocations.loyaltyRedeemEntryId = spent;
  LoyaltySettlementCorrectionHook hook(db);
  // The hook takes the ids of rows already written; money() runs while the arguments are built, so
  // the return rows exist before the hook starts.
  auto correct = [&](SettlementCorrectionKind kind, std::vector<QString> rows) {
    SettlementCorrectionContext context;
    context.correction.kind = kind;
    context.allocations = allocations;
    context.transactionIds = std::move(rows);
    sync([&](AppDatabase&) { hook.afterCorrection(context); return 0; });
  };
  // 2000 of 10000 is a fifth: 2 of the 10 earned points are taken and 2 of the 10 spent points
  // come back.
  correct(SettlementCorrectionKind::creditNote, {money({"return", -2000, "cash", customer, settlement, 0, session, 1})});
  EXPECT_EQ(pointsOf("reverse"), (std::vector<int64_t>{-2}));
  EXPECT_EQ(pointsOf("restore"), (std::vector<int64_t>{2}));
  // Earned points still follow the money: 2000 + 1000 + 500 is 3500, due 3 whole points, so 1 more
  // is taken, once for both rows. Spent points ignore the amount, and the remaining 8 return.
  correct(SettlementCorrectionKind::reversal, {money({"return", -1000, "cash", customer, settlement, 0, session, 2}),
                                               money({"return", -500, "card", customer, settlement, 0, session, 2})});
  EXPECT_EQ(pointsOf("reverse"), (std::vector<int64_t>{-2, -1}));
  EXPECT_EQ(pointsOf("restore"), (std::vector<int64_t>{2, 8})) << "a reversal gives back every spent point";
}

TEST_F(Loyalty, ASettlementPaidWithPointsGivesThemBackAgainstItsLoyaltyShareOfTheDiscount) {
  const QString session = addSession(customer, "completed");
  earn(money({"sale", 20000, "cash", customer}));
  SettlementAllocations allocations;
  allocations.memberDiscount = 1000;
  allocations.loyaltyDiscount = 1000;
  const QString settlement = money({"session_settlement", 0, "cash", customer, std::nullopt, 2000, session});
  // The notes record how the discount of 2000 divides between membership and points, which the
  // transaction's discount column alone cannot show.
  sql("UPDATE transactions SET notes = ? WHERE id = ?", {allocations.settlementNotes(), settlement});
  ledger([&](const LoyaltyLedger& l) { return l.redeem(settlement, 20, 1000); });
  // The base is the loyalty part, so 500 of 1000 returns half of the 20 points. Measured against
  // the whole discount of 2000 it would be 5.
  correct(money({"return", 0, "cash", customer, settlement, -500, session, 1}));
  EXPECT_EQ(pointsOf("restore"), (std::vector<int64_t>{10})) << "500 of the 1000 the points paid";
}

// The repository over the same database, as the screens use it.
class LoyaltyRepo : public Loyalty {
 protected:
  // The request id defaults to one fixed value, so two calls that leave it out count as the same
  // request and not as two adjustments.
  AdjustLoyaltyParams adjustment(int64_t points, QString reason = QStringLiteral("هدية"),
                                 QString request = QStringLiteral("r-1")) {
    return {admin, customer, points, std::move(reason), std::move(request)};
  }
  std::shared_ptr<LoyaltyRepositoryImpl> repo = std::make_shared<LoyaltyRepositoryImpl>(db, clock);
};

TEST_F(LoyaltyRepo, ReadsNeedTheirRightsAndCoverTheMergeFamily) {
  const QString merged = seedCustomer(QStringLiteral("مدمج"));
  addPoints(customer, 7);
  addPoints(merged, 3);
  sql("UPDATE customers SET is_deleted = 1, merged_into_id = ? WHERE id = ?", {customer, merged});
  // Asking with the merged id gives the family's total, 7 + 3 = 10.
  EXPECT_EQ(done(repo->getBalance(employee, merged)).value().points, 10);
  EXPECT_EQ(done(repo->getHistory(employee, customer)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_EQ(done(repo->getHistory(admin, merged)).value().size(), 2u);
  EXPECT_EQ(done(repo->getBalance(admin, newId())).failure(), NotFoundFailure(QStringLiteral("العميل غير موجود")));
  // Reads accept a merged id, but an adjustment must name the survivor.
  EXPECT_EQ(done(repo->adjust({admin, merged, 5, QStringLiteral("هدية"), QStringLiteral("m")})).failure().code(),
            QStringLiteral("CUSTOMER_MERGED"));
  EXPECT_EQ(done(repo->getSettings(employee)).value().enabled, true);
}

TEST_F(LoyaltyRepo, AnAdjustmentIsCheckedReplayedAndAudited) {
  // Both the reason and the points are wrong here, and the missing reason is reported first.
  EXPECT_EQ(done(repo->adjust(adjustment(0, QStringLiteral("   ")))).failure(),
            ValidationFailure(QStringLiteral("سبب تعديل النقاط مطلوب"), QStringLiteral("LOYALTY_REASON_REQUIRED")));
  EXPECT_EQ(done(repo->adjust(adjustment(0))).failure().code(), QStringLiteral("LOYALTY_ADJUST_INVALID"));
  EXPECT_EQ(done(repo->adjust(adjustment(5, QStringLiteral("هدية"), QStringLiteral(" ")))).failure().code(),
            QStringLiteral("LOYALTY_ADJUST_INVALID"));
  EXPECT_EQ(done(repo->adjust({employee, customer, 5, QStringLiteral("هدية"), QStringLiteral("e")})).failure().code(),
            QStringLiteral("PERMISSION_DENIED"));

  addPoints(customer, 10);
  // An adjustment may push the balance below zero: 10 - 15 = -5. The refused calls above used the
  // same request id, so a refusal does not use it up.
  EXPECT_EQ(done(repo->adjust(adjustment(-15, QStringLiteral(" تصحيح ")))).value().points, -5);
  // Without the outer spaces the reason still matches the first call, so it is compared trimmed
  // and the stored result is returned. Changing the points to -14 under the same id is a conflict.
  EXPECT_EQ(done(repo->adjust(adjustment(-15, QStringLiteral("تصحيح")))).value().points, -5) << "a replay";
  EXPECT_EQ(done(repo->adjust(adjustment(-14, QStringLiteral("تصحيح")))).failure(),
            DatabaseFailure(QStringLiteral("معرف الطلب مستخدم لعملية أخرى"), QStringLiteral("LOYALTY_REQUEST_CONFLICT")));
  EXPECT_EQ(pointsOf("adjust"), (std::vector<int64_t>{-15}));
  const auto audit = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE action = 'loyalty_adjust'"); });
  ASSERT_TRUE(audit);
  EXPECT_EQ(audit->entityType, QStringLiteral("loyalty"));
  EXPECT_EQ(audit->entityId, std::optional(entries("adjust").front().id));
  EXPECT_EQ(audit->oldValue, std::optional(QStringLiteral(R"({"balance":10})")));
  EXPECT_EQ(audit->newValue,
            std::optional(QStringLiteral(R"({"customer_id":"%1","points":-15,"balance":-5,"reason":"تصحيح"})").arg(customer)));
  // An adjustment that would take the balance past 64 bits is refused and writes nothing.
  EXPECT_EQ(done(repo->adjust(adjustment(std::numeric_limits<int64_t>::min(), QStringLiteral("تصحيح"), QStringLiteral("r-big"))))
                .failure()
                .code(),
            QStringLiteral("MONEY_ARITHMETIC_OVERFLOW"));
  EXPECT_EQ(pointsOf("adjust"), (std::vector<int64_t>{-15}));

  setProgramme(false);
  EXPECT_EQ(done(repo->adjust(adjustment(5, QStringLiteral("هدية"), QStringLiteral("r-2")))).failure().code(),
            QStringLiteral("LOYALTY_DISABLED"));
}

TEST_F(LoyaltyRepo, SettingsAreSavedWholeWithTheirAuditOrNotAtAll) {
  // Removes the row written by SetUp as well, so the test starts from the built-in defaults and
  // can count the rows that are saved.
  sql("DELETE FROM settings WHERE key LIKE 'loyalty_%'");
  const LoyaltySettings wanted{false, 2, 500, 25};
  // The point value of 0 is the invalid part. The count two lines further on shows that the valid
  // fields beside it were not saved either.
  EXPECT_EQ(done(repo->setSettings(admin, {true, 1, 1000, 0})).failure().code(), QStringLiteral("LOYALTY_RATE_INVALID"));
  EXPECT_EQ(done(repo->setSettings(employee, wanted)).failure().code(), QStringLiteral("PERMISSION_DENIED"));
  EXPECT_EQ(sync([](AppDatabase& d) { return d.settings().list("WHERE key LIKE 'loyalty_%'"); }).size(), 0u);

  EXPECT_EQ(done(repo->setSettings(admin, wanted)).value(), wanted);
  EXPECT_EQ(done(repo->getSettings(admin)).value(), wanted);
  const auto rows = sync([](AppDatabase& d) { return d.settings().list("WHERE key LIKE 'loyalty_%' ORDER BY key"); });
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0].key, QStringLiteral("loyalty_enabled"));
  EXPECT_EQ(rows[0].value, QStringLiteral("false"));
  EXPECT_EQ(rows[0].dataType, QStringLiteral("bool"));
  // Sorted by key, loyalty_unit_piastres comes last, which is the 500 from wanted.
  EXPECT_EQ(rows[3].value, QStringLiteral("500"));
  const auto audit = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE action = 'loyalty_settings_changed'"); });
  ASSERT_TRUE(audit);
  // No settings were stored, so the old values in the audit are the defaults, with the programme
  // off.
  EXPECT_EQ(audit->oldValue, std::optional(QStringLiteral(
                                 R"({"loyalty_enabled":false,"loyalty_points_per_unit":1,"loyalty_unit_piastres":1000,"loyalty_point_value_piastres":50})")));
}

TEST_F(LoyaltyRepo, HistoryHidesOnlyACollectionAllocationReason) {
  const QString onAccount = money({"sale", 20000, "on_account", customer});
  earn(money({"debt_collection", 10000, "cash", customer, std::nullopt, 0, std::nullopt, 1}));
  // The return takes the 10 points back from the collection, so its entry carries an allocation as
  // its reason.
  correct(money({"return", -10000, "cash", customer, onAccount, 0, std::nullopt, 2}));
  ASSERT_TRUE(done(repo->adjust(adjustment(3, QStringLiteral("هدية")))).isOk());
  // The newest entry comes first. The allocation JSON is internal bookkeeping and reads as no
  // reason, while the reason typed for the adjustment is kept.
  const auto history = done(repo->getHistory(admin, customer)).value();
  ASSERT_EQ(history.size(), 3u);
  EXPECT_EQ(history[0].kind, QStringLiteral("adjust"));
  EXPECT_EQ(history[0].reason, std::optional(QStringLiteral("هدية")));
  EXPECT_EQ(history[1].kind, QStringLiteral("reverse"));
  EXPECT_EQ(history[1].reason, std::nullopt);
  EXPECT_EQ(history[2].kind, QStringLiteral("earn"));
}

TEST(LoyaltyRedemptionValue, TheDiscountIsTheWholePointsThatFitTheBill) {
  // A point value of 0 has to give 0 without dividing by it.
  EXPECT_EQ((LoyaltyRedemption{10, 0}).discountForBill(320), 0);
  // Six points of 50 fit into 320, so the discount is 300 and the last 20 stay to be paid. With
  // just 3 points the balance is the limit: 150.
  EXPECT_EQ((LoyaltyRedemption{10, 50}).discountForBill(320), 300);
  EXPECT_EQ((LoyaltyRedemption{3, 50}).discountForBill(320), 150);
  EXPECT_EQ((LoyaltyRedemption{3, 50}).discountForBill(-100), 0);
}

}  // namespace
}  // namespace orvanta
