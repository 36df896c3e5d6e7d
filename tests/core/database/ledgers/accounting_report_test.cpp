/*
 * Checks the managerial accounting report from the bare value up to what a reader sees: its JSON
 * form and derived figures, the calculator that folds movements into it, generation from database
 * rows, and the statement rows and cost labels. The calculator tests pass hand-made transactions
 * through calculate(), while AccountingReportTest writes rows with the LedgerFixture writers and
 * runs use case, repository and calculator together through report(). One rule runs through these
 * levels: a cost that cannot be established is an empty optional, not zero, and the profits that
 * depend on it become empty too.
 */
#include "core/database/ledgers/accounting_report_calculator.h"
#include "core/database/ledgers/accounting_statement.h"
#include "core/error/exceptions.h"
#include "core/di/service_registry.h"
#include "core/utils/ordered_json.h"
#include "features/reports/data/reports_data_registration.h"
#include "features/reports/data/repositories/accounting_repository_impl.h"
#include "features/reports/domain/usecases/generate_accounting_report.h"

#include "core/database/ledgers/ledger_seed.h"
#include "support/await_future.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta::testing {
namespace {

// ---- the value and its JSON form ----

TEST(ManagerialAccountingReportTest, JsonKeepsTheKeyOrderLeavesZeroGroupsOutAndRoundTrips64BitAmounts) {
  // The extremes and 9007199254740993, which is 2^53 + 1, would change if an amount passed through
  // a double on its way to or from JSON.
  ManagerialAccountingReport r;
  r.salesRevenue = std::numeric_limits<int64_t>::max();
  r.returns = std::numeric_limits<int64_t>::max() - 1;
  r.inventoryLosses = 3000;
  r.costOfGoods = std::nullopt;
  r.cashOut = -std::numeric_limits<int64_t>::max();
  r.revenueBySource = {{QStringLiteral("sessions"), -2000}, {QStringLiteral("sales"), 9007199254740993}};
  r.expensesByCategory = {{QStringLiteral("مصروفات عامة"), 500}};
  const OrderedJson json = r.toJson();
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  // Counts left at zero, such as the unknown cost lines, have no key at all, yet inventoryGains is
  // written at zero because inventoryLosses beside it is 3000.
  EXPECT_EQ(keys, (std::vector<std::string>{"salesRevenue", "sessionsRevenue", "returns", "expenses", "inventoryGains",
                                            "inventoryLosses", "inventoryGainLossIntegrityIssueCount", "costOfGoods",
                                            "returnedCostOfGoods", "taxCollected", "taxReturned", "discounts",
                                            "inventoryValue", "cashIn", "cashOut", "revenueBySource",
                                            "expensesByCategory", "cashFlowByPaymentMethod"}));
  // An unknown cost keeps its key with a null, so it cannot be taken for a cost of zero.
  EXPECT_TRUE(json["costOfGoods"].is_null());
  // "sessions" was put in before "sales"; a map sorted by key would start with "sales".
  EXPECT_EQ(json["revenueBySource"].begin().key(), "sessions");
  EXPECT_EQ(ManagerialAccountingReport::fromJson(json), r);
  EXPECT_EQ(ManagerialAccountingReport::fromJson(OrderedJson::parse(json.dump())), r);
  EXPECT_FALSE(r.grossProfit().has_value());
  EXPECT_FALSE(r.netProfit().has_value());
}

TEST(ManagerialAccountingReportTest, FromJsonReadsLooseValuesAndRefusesTextWhereANumberBelongs) {
  const auto r = ManagerialAccountingReport::fromJson(OrderedJson::parse(
      R"({"cashIn": 12.99, "revenueBySource": [1, 2], "expensesByCategory": {"sales": "x", "5": 7}, "costOfGoods": null})"));
  // The fraction is cut off, not rounded up to 13.
  EXPECT_EQ(r.cashIn, 12);
  EXPECT_TRUE(r.revenueBySource.empty());
  // Text inside a breakdown becomes 0 and its key stays, unlike text in a top-level amount, which
  // throws below.
  EXPECT_EQ(r.expensesByCategory, (OrderedAmounts{{QStringLiteral("sales"), 0}, {QStringLiteral("5"), 7}}));
  EXPECT_FALSE(r.costOfGoods.has_value());
  // A missing key also reads as unknown, although a default-built report starts with a returned
  // cost of 0.
  EXPECT_EQ(r.returnedCostOfGoods, std::nullopt);
  EXPECT_THROW((void)ManagerialAccountingReport::fromJson(OrderedJson::parse(R"({"cashIn": "12"})")),
               nlohmann::json::type_error);
}

TEST(ManagerialAccountingReportTest, DerivedFigures) {
  ManagerialAccountingReport r;
  r.taxCollected = 100;
  r.taxReturned = 150;
  // 100 collected less 150 returned is -50, and liabilities stop at 0.
  EXPECT_EQ(r.liabilities(), 0);
  // One product without a valuation is enough to make the assets unknown, and the equity with
  // them.
  r.unknownInventoryProductCount = 1;
  EXPECT_FALSE(r.totalAssets().has_value());
  EXPECT_FALSE(r.ownerEquity().has_value());
  // The cost of goods is still 0 here, so the missing returned cost alone empties the gross
  // profit. Net revenue needs no cost and stays a number.
  r.returnedCostOfGoods = std::nullopt;
  EXPECT_FALSE(r.grossProfit().has_value());
  EXPECT_EQ(r.netRevenue(), 0);
}

// ---- the calculator ----

AccountingTransaction movement(const char* type, int64_t amount, const char* method, int64_t tax = 0,
                               std::vector<TenderShare> shares = {}) {
  AccountingTransaction t;
  t.type = QLatin1String(type);
  t.amount = amount;
  t.tax = tax;
  t.costOfGoods = 0;
  t.paymentMethod = QLatin1String(method);
  // Noon lies inside the one-day window that calculate() sets.
  t.occurredAt = DateTime::local(2024, 3, 10, 12);
  t.tenderShares = std::move(shares);
  return t;
}

// Runs the calculator alone, without a database, from midnight on 10 March up to the next
// midnight. The other inputs keep their defaults, so the figures come from the given movements
// only.
ManagerialAccountingReport calculate(std::vector<AccountingTransaction> transactions) {
  AccountingReportInputs in;
  in.start = DateTime::local(2024, 3, 10);
  in.exclusiveEnd = DateTime::local(2024, 3, 11);
  in.transactions = std::move(transactions);
  return AccountingReportCalculator().calculate(in);
}

TEST(AccountingReportCalculatorTest, FoldsEachKindOfMovement) {
  // The first sale holds 1500 tax, and its shares of 10000 and 1500 add up to the full 11500. The
  // sale on account earns revenue without cash and the collection brings cash without revenue, so
  // each side counts that 2000 once.
  const auto r = calculate({
      movement("sale", 11500, "mixed", 1500, {{"cash", 10000}, {"card", 1500}}),
      movement("sale", 2000, "on_account"),
      movement("debt_collection", 2000, "cash"),
      // A return stored with a negative amount and a positive tax nets the same as one stored
      // with equal signs.
      movement("return", -11400, "cash", 1400),
      movement("return", -11400, "card", -1400),
      movement("session_correction", -2300, "cash", -300),
      movement("expense", -700, "cash"),
      movement("supplier_payment", -5000, "cash"),
      movement("inventory_purchase", -9000, "cash"),
  });
  EXPECT_EQ(r.salesRevenue, 10000 + 2000);
  EXPECT_EQ(r.taxCollected, 1500);
  // Each return gives 11400 - 1400 = 10000, whichever sign its tax has.
  EXPECT_EQ(r.returns, 20000);
  EXPECT_EQ(r.taxReturned, 1400 + 1400 + 300);
  // The correction takes 2300 - 300 = 2000 off the sessions instead of joining the returns, and
  // with no session to offset it the figure goes below zero.
  EXPECT_EQ(r.sessionsRevenue, -2000);
  EXPECT_EQ(r.revenueBySource.value(QStringLiteral("sessions")), -2000);
  EXPECT_EQ(r.expenses, 700);
  EXPECT_EQ(r.cashIn, 11500 + 2000);
  // The supplier payment leaves as cash without being an expense; the inventory purchase of 9000
  // is in neither figure.
  EXPECT_EQ(r.cashOut, 11400 + 11400 + 2300 + 700 + 5000);
  // Only the cash share of the mixed sale belongs here, so the cash net is -7400.
  EXPECT_EQ(r.cashFlowByPaymentMethod.value(QStringLiteral("cash")), 10000 + 2000 - 11400 - 2300 - 700 - 5000);
  EXPECT_EQ(r.cashFlowByPaymentMethod.value(QStringLiteral("card")), 1500 - 11400);
  // A sale on account moves no money, so its method gets no entry, not even a zero.
  EXPECT_FALSE(r.cashFlowByPaymentMethod.contains(QStringLiteral("on_account")));
}

TEST(AccountingReportCalculatorTest, AnOverflowIsACodedFailureNotAWrappedFigure) {
  // One such amount still fits in 64 bits; the second sale pushes the sum past the limit.
  const int64_t big = std::numeric_limits<int64_t>::max();
  try {
    (void)calculate({movement("sale", big, "cash"), movement("sale", big, "cash")});
    // Reached only if calculate() returns; without it a wrapped result would pass unnoticed.
    FAIL() << "no overflow";
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.code(), QStringLiteral("MONEY_ARITHMETIC_OVERFLOW"));
  }
}

// ---- generation over a file ----

class AccountingReportTest : public LedgerFixture {
 protected:
  // Both ends default to the same moment, 09:00, yet the tests find rows written at noon, because
  // the report covers whole days. Each call builds a new repository over the fixture's open file,
  // so a test can add rows and call again.
  Result<ManagerialAccountingReport> report(DateTime start = day(9), DateTime end = day(9)) {
    auto repository = std::make_shared<AccountingRepositoryImpl>(db, std::make_shared<AccountingReportCalculator>());
    return await(GenerateAccountingReport(repository).call({start, end, std::nullopt}));
  }
};

TEST_F(AccountingReportTest, AnEmptyPeriodIsAllZerosWithKnownCosts) {
  const auto r = report();
  ASSERT_TRUE(r.isOk());
  // No rows means a cost known to be zero, which must stay distinct from the empty optional of an
  // unknown one.
  EXPECT_EQ(r.value().costOfGoods, 0);
  EXPECT_EQ(r.value().returnedCostOfGoods, 0);
  EXPECT_EQ(r.value(), ManagerialAccountingReport{});
}

TEST_F(AccountingReportTest, TheRegistryHandsTheReportsOneRepositoryOverTheOpenFile) {
  // The registry is shared by the whole process, so registrations left by another test must not
  // supply the repository here.
  ServiceRegistry::resetInstanceForTesting();
  ServiceRegistry& registry = ServiceRegistry::instance();
  registry.registerSingleton<AppDatabase>(db);
  registerReportsDataDependencies(registry);
  const auto repository = registry.get<AccountingRepository>();
  ASSERT_NE(repository, nullptr);
  EXPECT_EQ(registry.get<AccountingRepository>(), repository);
  // The row is written after the repository was obtained, so finding its 700 shows that the report
  // reads the fixture's file when it is called.
  sync([](AppDatabase& d) { money(d, {testId(40), "expense", -700}); });
  const auto r = await(registry.get<GenerateAccountingReport>()->call({day(12), day(12), std::nullopt}));
  // Comes before the result is asserted, since a failed ASSERT leaves the function at once.
  ServiceRegistry::resetInstanceForTesting();
  ASSERT_TRUE(r.isOk());
  EXPECT_EQ(r.value().expenses, 700);
}

TEST_F(AccountingReportTest, AnEndBeforeTheStartIsRefusedEvenOnOneDay) {
  // Both ends fall on 10 March, so a check made after widening them to whole days would let this
  // through; the times themselves have to be compared.
  const auto r = report(day(15), day(9));
  ASSERT_FALSE(r.isOk());
  EXPECT_EQ(r.failure().code(), QStringLiteral("VALIDATION_ERROR"));
  EXPECT_EQ(r.failure().message(), QStringLiteral("تاريخ النهاية يجب أن يكون بعد تاريخ البداية"));
}

TEST_F(AccountingReportTest, SessionCashFollowsItsSettlementRows) {
  sync([](AppDatabase& d) {
    // Two settlement rows: cash with 200 tax, then card with 100 tax.
    session(d, testId(100), 5000);
    money(d, {testId(101), "session_settlement", 2500, "cash", 200, day(14), std::nullopt, std::nullopt, testId(100)});
    money(d, {testId(102), "session_settlement", 2500, "card", 100, day(14, 1), std::nullopt, std::nullopt, testId(100)});
    // One mixed settlement row.
    session(d, testId(110), 3000);
    money(d, {testId(111), "session_settlement", 3000, "mixed", 0, day(14), std::nullopt, std::nullopt, testId(110)});
    tender(d, testId(112), testId(111), 0, "cash", 1000);
    tender(d, testId(113), testId(111), 1, "eWallet", 2000);
    // No settlement at all (covered by package minutes): revenue, never cash.
    session(d, testId(120), 4000);
    // Not completed: nothing.
    session(d, testId(130), 9000, day(14), "active");
  });
  const auto r = report();
  ASSERT_TRUE(r.isOk()) << r.failure().message().toStdString();
  // The sessions give 4700, 3000 and 4000. Revenue follows the session's total cost less its
  // settlement tax, whether or not a settlement exists.
  EXPECT_EQ(r.value().sessionsRevenue, 5000 - 300 + 3000 + 4000);
  EXPECT_EQ(r.value().taxCollected, 300);
  EXPECT_EQ(r.value().cashIn, 5000 + 3000);
  // Cash joins 2500 from the first session with the 1000 share of the mixed row. The mixed row is
  // spread over its tenders, so no entry is called "mixed".
  EXPECT_EQ(r.value().cashFlowByPaymentMethod,
            (OrderedAmounts{{QStringLiteral("cash"), 3500}, {QStringLiteral("card"), 2500}, {QStringLiteral("eWallet"), 2000}}));
}

TEST_F(AccountingReportTest, TournamentFeesByTheirTagOnlyAndExpenseCategoriesInArabic) {
  sync([](AppDatabase& d) {
    // The tag counts only where the notes begin with it; the next row mentions it inside a
    // sentence and stays an ordinary sale.
    money(d, {testId(200), "sale", 5000, "cash", 0, day(12), std::nullopt, QStringLiteral("tournament_entry_fee|FIFA|Ali")});
    money(d, {testId(201), "sale", 3000, "cash", 0, day(12), std::nullopt, QStringLiteral("asked about tournament_entry_fee")});
    // A deleted row, whose 9000 must show up in no figure.
    money(d, {testId(202), "sale", 9000, "cash", 0, day(12), std::nullopt, std::nullopt, std::nullopt, std::nullopt, true});
    money(d, {testId(210), "expense", -700, "cash", 0, day(12), std::nullopt, std::nullopt});
    // Untagged notes serve as the category word for word, so two maintenance jobs stay two
    // entries, while the row without notes above falls under general expenses.
    money(d, {testId(211), "expense", -300, "cash", 0, day(12), std::nullopt, QStringLiteral("صيانة: يد تحكم")});
    money(d, {testId(212), "expense", -200, "cash", 0, day(12), std::nullopt, QStringLiteral("صيانة: تنظيف")});
    money(d, {testId(213), "expense", -900, "cash", 0, day(12), std::nullopt, QStringLiteral("tournament_prize|FIFA")});
    money(d, {testId(214), "expense", -4000, "cash", 0, day(12), std::nullopt, QStringLiteral("supplier_payment|Nile")});
    money(d, {testId(215), "expense", -6000, "cash", 0, day(12), std::nullopt, QStringLiteral("inventory_purchase|Cola")});
  });
  const auto r = report();
  ASSERT_TRUE(r.isOk());
  EXPECT_EQ(r.value().revenueBySource,
            (OrderedAmounts{{QStringLiteral("tournaments"), 5000}, {QStringLiteral("sales"), 3000}}));
  EXPECT_EQ(r.value().expensesByCategory, (OrderedAmounts{{QStringLiteral("مصروفات عامة"), 700},
                                                          {QStringLiteral("صيانة: يد تحكم"), 300},
                                                          {QStringLiteral("صيانة: تنظيف"), 200},
                                                          {QStringLiteral("جوائز البطولات"), 900}}));
  EXPECT_EQ(r.value().expenses, 2100);
  // The supplier payment of 4000 is cash out but no expense; the stock purchase of 6000 counts in
  // neither.
  EXPECT_EQ(r.value().cashOut, 2100 + 4000);
}

TEST_F(AccountingReportTest, CostOfGoodsIsUnknownWhenOneLineIsAndItemlessReturnsAskTheirRelatives) {
  sync([](AppDatabase& d) {
    money(d, {testId(300), "sale", 3000, "cash"});
    item(d, testId(301), testId(300), 2, 1800);
    // A refund split over two tenders: the first part carries the known lines, the second none.
    money(d, {testId(310), "return", -1500, "cash", 0, day(13), QStringLiteral("pos-return:x:t0"), std::nullopt,
              std::nullopt, testId(300)});
    item(d, testId(311), testId(310), -1, -900);
    // This part shares the sale and the key up to its last suffix with the part above, whose lines
    // already carry the returned cost. It therefore adds nothing and does not make the cost
    // unknown.
    money(d, {testId(320), "return", -1500, "card", 0, day(13), QStringLiteral("pos-return:x:t1"), std::nullopt,
              std::nullopt, testId(300)});
  });
  auto r = report();
  ASSERT_TRUE(r.isOk());
  EXPECT_EQ(r.value().costOfGoods, 1800);
  EXPECT_EQ(r.value().returnedCostOfGoods, 900);
  EXPECT_EQ(r.value().verifiedCostLineCount, 2);

  // These rows join the earlier ones in the same file, so the second report still contains the
  // known 1800 and 900.
  sync([](AppDatabase& d) {
    // A plain money-only card refund: its goods cost cannot be established.
    money(d, {testId(330), "return", -500, "card", 0, day(13), std::nullopt, std::nullopt, std::nullopt, testId(300)});
    money(d, {testId(340), "sale", 1500, "cash"});
    item(d, testId(341), testId(340), 1, std::nullopt);
  });
  r = report();
  ASSERT_TRUE(r.isOk());
  // A sum of the known lines alone would look complete, so one unknown line empties the whole
  // figure.
  EXPECT_EQ(r.value().costOfGoods, std::nullopt);
  EXPECT_EQ(r.value().returnedCostOfGoods, std::nullopt);
  // Counts the sale line only; the return without lines has none to count.
  EXPECT_EQ(r.value().unknownCostLineCount, 1);
}

// ---- the statements ----

TEST(AccountingStatementTest, SectionsOfACompleteReport) {
  ManagerialAccountingReport r;
  r.taxCollected = 100;
  r.taxReturned = 150;
  const auto sections = AccountingStatementFormatter().sections(r);
  ASSERT_EQ(sections.size(), 4U);
  EXPECT_EQ(sections[0].rows.size(), 7U);
  EXPECT_EQ(sections[1].rows.size(), 5U);
  EXPECT_EQ(sections[1].rows[4].label, QStringLiteral("حقوق الملكية"));
  EXPECT_EQ(sections[1].rows[2].amount, 0);  // tax liabilities are never negative
  // The plain difference of 100 - 150 appears here, where the balance above stops at zero.
  EXPECT_EQ(sections[2].rows[2].amount, -50);
  EXPECT_EQ(sections[3].rows.size(), 3U);
  EXPECT_EQ(sections[0].rows[6].emphasis, AccountingRowEmphasis::finalTotal);
}

TEST(AccountingStatementTest, IncompleteProfitAndUnvaluedStock) {
  ManagerialAccountingReport r;
  // Each of these two counts adds a row at the end of the income section, which grows from 7 rows
  // to 9.
  r.unknownCostLineCount = 1;
  r.inventoryGainLossIntegrityIssueCount = 1;
  r.costOfGoods = std::nullopt;
  r.unknownInventoryProductCount = 2;
  r.unknownInventoryQuantity = 15;
  const auto sections = AccountingStatementFormatter().sections(r);
  const auto& income = sections[0].rows;
  ASSERT_EQ(income.size(), 9U);
  EXPECT_EQ(income[3].amount, std::nullopt);
  // With costs missing, the net profit row says so in its label and gives up the final-total
  // emphasis.
  EXPECT_EQ(income[6].label, QStringLiteral("صافي الربح (غير مكتمل)"));
  EXPECT_EQ(income[6].emphasis, AccountingRowEmphasis::incomplete);
  // The count stands in the note, in Arabic-Indic digits, and the amount stays empty because it is
  // not money.
  EXPECT_EQ(income[7], (AccountingStatementRow{QStringLiteral("بنود بتكلفة غير معروفة"), std::nullopt,
                                               AccountingRowEmphasis::incomplete, QStringLiteral("١")}));
  EXPECT_EQ(income[8].label, QStringLiteral("مشكلات سلامة أرباح وخسائر الجرد"));
  const auto& balance = sections[1].rows;
  EXPECT_EQ(balance[1].label, QStringLiteral("إجمالي المخزون المُقيَّم"));
  EXPECT_EQ(balance[2].note, QStringLiteral("2 منتج بكمية 15 لا يزال بلا تقييم؛ لم تُحسب كقيمة صفرية."));
  EXPECT_EQ(balance[3].amount, std::nullopt);
  EXPECT_EQ(balance[3].emphasis, AccountingRowEmphasis::incomplete);
}

TEST(CostPresentationTest, LabelsAndMargins) {
  // The three numbers count lines by cost basis. Entered costs beside other kinds give the mixed
  // label; without them, two estimated lines beside a verified one still make the whole an
  // estimate.
  struct Case {
    int64_t estimated, phaseA, verified;
    const char* label;
  } cases[] = {{0, 5, 0, "تقدير تكلفة المنتج المُدخلة"},
               {2, 5, 1, "أساس تكلفة مختلط"},
               {2, 0, 1, "متوسط مرجح متحرك تقديري"},
               {0, 0, 3, "متوسط مرجح متحرك موثّق"}};
  for (const Case& c : cases) {
    EXPECT_EQ(CostPresentation::aggregateShortLabel(c.estimated, c.phaseA, c.verified), QString::fromUtf8(c.label));
  }
  EXPECT_EQ(CostPresentation::profitMarginText(12.5, {}), QStringLiteral("12.50%"));
  EXPECT_EQ(CostPresentation::profitMarginText(std::nullopt, {}), QStringLiteral("غير متاح — تكلفة تاريخية غير موثقة"));
  // The margin is withheld although 12.5 is given, because the second argument is no longer empty
  // of counts.
  EXPECT_EQ(CostPresentation::profitMarginText(12.5, {1, 0}), QStringLiteral("غير متاح"));
}

}  // namespace
}  // namespace orvanta::testing
