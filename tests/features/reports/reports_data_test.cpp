/*
 * Runs the reports repository against a real ledger database and compares every figure with
 * amounts worked out by hand. Each test writes its rows through sync, asks the repository for one
 * or more reports, unwraps the future and checks the result. Sales, sessions and profit reports
 * come back as typed structs, while inventory, cash register and employee reports come back as an
 * envelope around ordered JSON. The rows sit just inside and just outside 10 March 2024, because a
 * period given as two instants is widened to the whole days they fall on. The repository and the
 * tests share one fake clock, which bounds live figures and stamps envelopes.
 */
#include "core/database/tables/activities_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/utils/ordered_json.h"
#include "features/reports/data/datasources/reports_local_data_source.h"
#include "features/reports/data/repositories/reports_repository_impl.h"
#include "features/reports/data/services/excel_export_service.h"
#include "features/reports/data/services/pdf_export_service.h"

#include "core/database/ledgers/ledger_seed.h"
#include "support/fake_clock.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// The ledger fixture's file (one cashier, one device "PS5-1", the product "Cola" of a category that
// does not exist, all on 10 March 2024) with the reports' repository over it.
class ReportsDataTest : public LedgerFixture {
 protected:
  // Declared before the repository, whose initializer copies this pointer; members are built in
  // declaration order. The test keeps its own handle so that it can move the time the repository
  // sees.
  std::shared_ptr<test::FakeClock> clock =
      std::make_shared<test::FakeClock>(QDateTime(QDate(2024, 3, 10), QTime(20, 0)));
  // Takes real export services, though the tests here only generate reports and never export one.
  ReportsRepositoryImpl repository{db, std::make_shared<PdfExportService>(), std::make_shared<ExcelExportService>(),
                                   clock};
  // Midnight at the start of the fixture's day. Passing it as both start and end still selects
  // rows written at noon, since the end is stretched to the end of its day.
  const DateTime dayStart = DateTime::local(2024, 3, 10);

  // Unwraps a report or records a test failure with the failure's text. It uses EXPECT because
  // ASSERT needs a function returning void, so after a failure the test goes on with a default T,
  // which must therefore be default constructible.
  template <class T>
  static T valueOf(Future<T> future) {
    Result<T> result = future.result();
    EXPECT_TRUE(result.isOk()) << (result.isOk() ? std::string() : result.failure().toString().toStdString());
    return result.isOk() ? std::move(result).value() : T{};
  }

  // Inserts a product with a stock value that agrees with its quantity: 5 units at a cost of 600
  // store 3000 as "verified", and 0 units store 0 as "empty". Price comes before cost in the
  // parameters, so swapping them compiles but changes the figures.
  static void product(AppDatabase& d, const QString& id, const QString& name, const QString& category, int64_t quantity,
                      int64_t reorder = 10, int64_t price = 1000, int64_t cost = 600) {
    ProductsCompanion p = ProductsCompanion::insert(id, name, category, price, cost, day(8), day(8));
    p.quantity = quantity;
    p.reorderLevel = reorder;
    p.inventoryValueTotal = quantity * cost;
    p.inventoryValuationStatus = quantity > 0 ? QStringLiteral("verified") : QStringLiteral("empty");
    d.products().insert(p);
  }

  // An item line of `productId` worth `total` piastres; a negative quantity is a returned line.
  static void line(AppDatabase& d, const QString& id, const QString& transactionId, const QString& productId,
                   int64_t quantity, int64_t total, std::optional<int64_t> cost = std::nullopt,
                   QString basis = QStringLiteral("moving_weighted_average_verified")) {
    TransactionItemsCompanion c =
        TransactionItemsCompanion::insert(id, transactionId, productId, "item", quantity, 0, total, day(12));
    // Without a cost both the snapshot and its basis stay unset, and the profit report then counts
    // the line as one of unknown cost.
    c.totalCostSnapshot = cost;
    if (cost) c.costBasis = basis;
    d.transactionItems().insert(c);
  }
};

// Nets returns against sales at three levels: the totals, the product ranking and the categories.
TEST_F(ReportsDataTest, SalesReportNetsReturnsDropsFullyReturnedProductsAndGroupsByCategoryAndMethod) {
  sync([](AppDatabase& d) {
    d.categories().insert(CategoriesCompanion::insert(testId(100), "مشروبات", day(8), day(8)));
    product(d, testId(101), "شاي", testId(100), 5);
    product(d, testId(102), "مياه مجانية", testId(100), 5);
    // Three sales and three matching returns bring the Cola to 0 units and 0 revenue, while the
    // totals still show 4500 sold and 4500 returned.
    for (int i = 0; i < 3; ++i) {
      money(d, {testId(200 + i), "sale", 1500});
      line(d, testId(300 + i), testId(200 + i), kProduct, 1, 1500);
      money(d, {testId(210 + i), "return", 1500});
      line(d, testId(310 + i), testId(210 + i), kProduct, -1, -1500);
    }
    // The 250 comes off the 2250, so this sale counts as 2000, which is also the sum of its two
    // lines.
    money(d, {testId(220), "sale", 2250, "mixed", 250});
    line(d, testId(320), testId(220), testId(101), 2, 2000);
    // A free product: it sold one unit for 0, so it has a quantity but no revenue and must stay in
    // the ranking.
    line(d, testId(321), testId(220), testId(102), 1, 0);
    // The trailing true keeps this row out of every total; had it counted, sales would be 9999
    // higher.
    money(d, {testId(230), "sale", 9999, "cash", 0, day(12), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
              true});
    // Midnight of the next day is the first instant outside the period, so this card sale adds
    // neither an amount nor a payment method.
    money(d, {testId(231), "sale", 700, "card", 0, DateTime::local(2024, 3, 11)});
  });
  const SalesReportData r = valueOf(repository.generateSalesReport(dayStart, dayStart));
  EXPECT_EQ(r.totalSales, 4500 + 2000);
  EXPECT_EQ(r.totalReturns, 4500);
  EXPECT_EQ(r.netSales, 2000);
  // Three Cola sales and the mixed one; returns are not counted as transactions here or by payment
  // method.
  EXPECT_EQ(r.transactionCount, 4);
  EXPECT_EQ(r.transactionsByPaymentMethod, (OrderedAmounts{{QStringLiteral("cash"), 3}, {QStringLiteral("mixed"), 1}}));
  ASSERT_EQ(r.topProducts.size(), 2u);  // the Cola sold and returned three times is gone
  EXPECT_EQ(r.topProducts[0], (TopSellingProduct{testId(101), QStringLiteral("شاي"), 2, 2000, 100.0}));
  EXPECT_EQ(r.topProducts[1].productName, QStringLiteral("مياه مجانية"));
  EXPECT_EQ(r.topProducts[1].percentageOfTotal, 0.0);
  // The Cola's category does not exist, so its lines fall under the uncategorised label. That
  // entry stays with a net of 0 even though the product itself left the ranking.
  EXPECT_EQ(r.salesByCategory, (OrderedAmounts{{QStringLiteral("غير مصنّف"), 0}, {QStringLiteral("مشروبات"), 2000}}));
}

// Checks the cut at ten products, and that shares are taken from the whole period's revenue and
// not from the ten shown.
TEST_F(ReportsDataTest, SalesReportKeepsTheTenBestOfTwelveProductsAndZeroSharesWhenRevenueIsNotPositive) {
  sync([](AppDatabase& d) {
    // Revenues run from 100 to 1200 and add up to 7800. The best ten end at 300, so the products
    // worth 100 and 200 fall off the list.
    for (int i = 0; i < 12; ++i) {
      product(d, testId(400 + i), QStringLiteral("منتج %1").arg(i), "cat", 5);
      money(d, {testId(500 + i), "sale", (i + 1) * 100});
      line(d, testId(600 + i), testId(500 + i), testId(400 + i), 1, (i + 1) * 100);
    }
    // Dated the day before, so the first report does not see it and the second, which starts on 9
    // March, does.
    money(d, {testId(700), "return", 9000, "cash", 0, DateTime::local(2024, 3, 9, 12)});
    line(d, testId(701), testId(700), kProduct, -6, -9000);
  });
  const SalesReportData r = valueOf(repository.generateSalesReport(dayStart, dayStart));
  ASSERT_EQ(r.topProducts.size(), 10u);
  EXPECT_EQ(r.topProducts.front().revenue, 1200);
  EXPECT_EQ(r.topProducts.back().revenue, 300);
  // The divisor 7800 includes the two products that were cut; the ten shown alone add up to 7500.
  EXPECT_NEAR(r.topProducts.front().percentageOfTotal, 1200.0 / 7800 * 100, 1e-9);

  // Revenue is now 7800 - 9000 = -1200. Dividing by it would give negative shares, so every
  // product gets 0.
  const SalesReportData withReturn = valueOf(repository.generateSalesReport(DateTime::local(2024, 3, 9), dayStart));
  for (const TopSellingProduct& p : withReturn.topProducts)
    EXPECT_EQ(p.percentageOfTotal, 0.0) << p.productName.toStdString();
}

// A session belongs to the period by its end time and status. Its revenue is net of the
// settlement's discount, and its device label survives the device's deletion.
TEST_F(ReportsDataTest, SessionsReportTakesCompletedSessionsThatEndedInThePeriodWithTheirDevicesLabels) {
  sync([](AppDatabase& d) {
    d.activities().insert(ActivitiesCompanion::insert(testId(800), "سنوكر", day(8), day(8)));
    ResourcesCompanion table =
        ResourcesCompanion::insert(testId(801), "  Table 2  ", "billiards", "available", 3000, day(8), day(8));
    // The activity gives the label its second part. The device is also marked deleted and has
    // spaces around its name, yet the label must still show the trimmed name.
    table.activityId = testId(800);
    table.isDeleted = true;
    d.resources().insert(table);
    session(d, testId(900), 2000, day(11, 30));
    session(d, testId(901), 4100, day(12, 1));
    // Settles session 901 with 100 off, so it brings in 4000 of its 4100.
    money(d,
          {testId(902), "session_settlement", 4100, "cash", 100, day(12, 1), std::nullopt, std::nullopt, testId(901)});
    SessionsCompanion late =
        SessionsCompanion::insert(testId(903), testId(801), "Guest", day(22), "completed", day(22), day(22));
    // The last millisecond of the day still counts. From 22:00 this makes 7199 whole seconds, the
    // remaining 999 ms being dropped.
    late.endTime = DateTime::local(2024, 3, 10, 23, 59, 59, 999);
    late.totalCost = 1000;
    // An activity name stored on the session that differs from the device's own activity; the
    // label expected below uses the device's.
    late.activityName = QStringLiteral("قديم");
    d.sessions().insert(late);
    // Ends exactly at the next midnight and is left out; the cancelled session after it ends
    // within the day but is left out for its status.
    session(d, testId(904), 500, DateTime::local(2024, 3, 11));
    session(d, testId(905), 700, day(13), "cancelled");
  });
  const SessionsReportData r = valueOf(repository.generateSessionsReport(dayStart, dayStart));
  EXPECT_EQ(r.totalSessions, 3);
  EXPECT_EQ(r.totalRevenue, 2000 + 4000 + 1000);
  EXPECT_EQ(r.sessionsByResource, (OrderedAmounts{{kResource, 2}, {testId(801), 1}}));
  EXPECT_EQ(r.revenueByResource.value(kResource), 6000);
  ASSERT_EQ(r.averageDurationByResource.size(), 2u);
  // Averages per device are fractional minutes: (30 + 61) / 2 = 45.5.
  EXPECT_EQ(r.averageDurationByResource[0], (std::pair<QString, double>{kResource, 45.5}));
  // 30 and 61 minutes, and 1:59:59.999 counted in whole seconds.
  EXPECT_EQ(r.totalPlayTime, std::chrono::seconds(30 * 60 + 61 * 60 + 7199));
  // The average keeps milliseconds and rounds down: 12659 seconds over 3 sessions give 4219666 ms.
  EXPECT_EQ(r.averageSessionDuration, std::chrono::milliseconds((30 * 60 + 61 * 60 + 7199) * 1000 / 3));
  EXPECT_EQ(r.resourceLabel(kResource), QStringLiteral("PS5-1"));
  EXPECT_EQ(r.resourceLabel(testId(801)), QStringLiteral("Table 2 · سنوكر"));

  // With no device name the label falls back to "deleted resource" followed by the trimmed
  // activity name. A blank name counts as missing, and without an activity the separator goes too.
  EXPECT_EQ(reportResourceLabel(std::nullopt, QStringLiteral(" قديم ")), QStringLiteral("مورد محذوف · قديم"));
  EXPECT_EQ(reportResourceLabel(QStringLiteral("  "), std::nullopt), QStringLiteral("مورد محذوف"));
}

// Stock figures come from the product rows as they stand, while movement figures come only from
// rows dated within the period.
TEST_F(ReportsDataTest, InventoryReportValuesStockAtSellingPriceAndCountsTheMovementsOfThePeriod) {
  sync([](AppDatabase& d) {
    d.categories().insert(CategoriesCompanion::insert(testId(100), "مشروبات", day(8), day(8)));
    product(d, testId(101), "شاي", testId(100), 5, 5, 1000, 600);  // at its reorder level: low
    product(d, testId(102), "قهوة", "missing", 6, 5, 2000, 1500);  // above it; no such category
    product(d, testId(103), "عصير", testId(100), 0, 3, 900, 500);  // out of stock only
    // All movements belong to product 101. Their running balances need not match its stored
    // quantity of 5, which is the one the stock value uses.
    auto movement = [&](int n, const char* type, int64_t quantity, int64_t before, int64_t after, DateTime at) {
      d.inventoryMovements().insert(
          InventoryMovementsCompanion::insert(testId(n), testId(101), type, quantity, before, after, kUser, at));
    };
    // Two damages with opposite signs, each taking 2 units off the balance. Both must count as
    // going out, whichever sign the quantity was stored with.
    movement(110, "damage", 2, 10, 8, day(9));
    movement(111, "damage", -2, 8, 6, day(10));
    movement(112, "addition", 3, 6, 9, day(11));
    // One hour into the next day, so it adds neither to the count by type nor to the quantity
    // moved in.
    movement(113, "addition", 4, 9, 13, DateTime::local(2024, 3, 11, 1));
  });
  const Report envelope = valueOf(repository.generateInventoryReport(dayStart, dayStart, kUser));
  EXPECT_EQ(envelope.type, ReportType::inventory);
  EXPECT_EQ(envelope.generatedBy, kUser);
  const OrderedJson& r = envelope.data;
  // Cola from the fixture: 0 in stock. Stock value at selling prices, cost value at cost.
  EXPECT_EQ(r["totalProducts"], 4);
  EXPECT_EQ(r["totalStockValue"], 5 * 1000 + 6 * 2000);
  EXPECT_EQ(r["totalCostValue"], 5 * 600 + 6 * 1500);
  // Low stock includes a quantity equal to the reorder level, but not an empty product: that one
  // is listed only as out of stock.
  ASSERT_EQ(r["lowStockProducts"].size(), 1u);
  EXPECT_EQ(r["lowStockProducts"][0]["productName"], "شاي");
  EXPECT_EQ(r["lowStockProducts"][0]["stockValue"], 5000);
  // The juice and the fixture's Cola.
  EXPECT_EQ(r["outOfStockProducts"].size(), 2u);
  // Coffee's 6 * 2000 plus the Cola's 0, both in categories that do not exist.
  EXPECT_EQ(r["categoryBreakdown"]["Unknown"], 12000);
  EXPECT_EQ(r["categoryBreakdown"]["مشروبات"], 5000);
  EXPECT_EQ(r["movementsByType"], OrderedJson::parse(R"({"damage": 2, "addition": 1})"));
  const OrderedJson& moved = r["topMovedProducts"][0];
  EXPECT_EQ(moved["totalMovements"], 3);
  EXPECT_EQ(moved["quantityIn"], 3);
  EXPECT_EQ(moved["quantityOut"], 4);
  // 3 in minus 2 + 2 out.
  EXPECT_EQ(moved["netChange"], -1);
}

// The price is the only negative figure here (quantity 2, cost 50), so the refusal comes from
// valuing the stock at its selling price. One bad product fails the whole report; it is not
// skipped.
TEST_F(ReportsDataTest, InventoryReportRefusesANegativePriceWithTheReportsPrefix) {
  sync([](AppDatabase& d) { product(d, testId(101), "شاي", "cat", 2, 5, -100, 50); });
  const Result<Report> r = repository.generateInventoryReport(dayStart, dayStart, kUser).result();
  ASSERT_TRUE(r.isFailure());
  EXPECT_EQ(r.failure().kind(), FailureKind::Unexpected);
  EXPECT_EQ(r.failure().code(), QStringLiteral("UNEXPECTED_ERROR"));
  EXPECT_TRUE(r.failure().message().startsWith(QStringLiteral("فشل توليد تقرير المخزون: ")));
  EXPECT_TRUE(r.failure().message().contains(QStringLiteral("الكمية وتكلفة الوحدة يجب أن تكونا غير سالبتين")));
}

// An engine error is no database exception: each report names itself before the engine's text,
// under "UNEXPECTED_ERROR", and logs both its builder's and its own error line.
TEST_F(ReportsDataTest, AnEngineErrorBecomesTheReportsUnexpectedFailure) {
  // One report per row: the table to take away, the call that needs it, and the texts expected in
  // the message and the log.
  struct Row {
    const char* table;
    std::function<Result<bool>()> generate;
    const char* prefix;
    const char* builderLine;
    const char* repositoryLine;
  };
  // Reduces reports of different types to Result<bool>, so that one std::function type fits every
  // row. It also waits for the result, so the queries have finished before the table gets its name
  // back.
  const auto outcome = [](auto future) {
    auto result = future.result();
    return result.isOk() ? Result<bool>(true) : Result<bool>(result.failure());
  };
  const std::vector<Row> rows = {
      {"categories", [&] { return outcome(repository.generateSalesReport(dayStart, dayStart)); },
       "فشل توليد تقرير المبيعات: ", "Error generating sales report data", "Unexpected error generating sales report"},
      {"sessions", [&] { return outcome(repository.generateSessionsReport(dayStart, dayStart)); },
       "فشل توليد تقرير الجلسات: ", "Error generating sessions report data", "Unexpected error generating sessions report"},
      {"inventory_movements", [&] { return outcome(repository.generateInventoryReport(dayStart, dayStart, kUser)); },
       "فشل توليد تقرير المخزون: ", "Error generating inventory report data", "Unexpected error generating inventory report"},
      {"shifts", [&] { return outcome(repository.generateCashRegisterReport(dayStart, dayStart, kUser)); },
       "فشل توليد تقرير الصندوق: ", "Error generating cash register report data",
       "Unexpected error generating cash register report"},
      {"shifts", [&] { return outcome(repository.generateEmployeePerformanceReport(dayStart, dayStart, kUser)); },
       "فشل توليد تقرير أداء الموظفين: ", "Error generating employee performance report data",
       "Unexpected error generating employee performance report"},
      {"cafeteria_orders", [&] { return outcome(repository.generateProfitLossReport(dayStart, dayStart)); },
       "فشل توليد تقرير الأرباح والخسائر: ", "Error generating profit/loss report data",
       "Unexpected error generating profit/loss report"},
  };
  for (const Row& row : rows) {
    // A std::string because the SQL is built by concatenation; a table name cannot be bound as a
    // parameter.
    const std::string table = row.table;
    sync([&](AppDatabase& d) { d.execute("ALTER TABLE " + table + " RENAME TO gone_for_the_test"); });
    // Made anew for each row, so lines logged for an earlier report cannot satisfy this one's
    // checks.
    LogCapture log;
    const Result<bool> result = row.generate();
    // Restored before the ASSERT, which may leave the test early, and before the next row, which
    // renames its own table to the same temporary name.
    sync([&](AppDatabase& d) { d.execute("ALTER TABLE gone_for_the_test RENAME TO " + table); });
    ASSERT_TRUE(result.isFailure()) << row.prefix;
    EXPECT_EQ(result.failure().kind(), FailureKind::Unexpected) << row.prefix;
    EXPECT_EQ(result.failure().code(), QStringLiteral("UNEXPECTED_ERROR")) << row.prefix;
    const QString message = result.failure().message();
    EXPECT_TRUE(message.startsWith(QString::fromUtf8(row.prefix)) &&
                message.contains(QStringLiteral("no such table: ") + QString::fromLatin1(row.table)))
        << message.toStdString();
    const QStringList errors = log.messages(Logger::kError);
    EXPECT_TRUE(errors.contains(QString::fromUtf8(row.builderLine))) << errors.join('\n').toStdString();
    EXPECT_TRUE(errors.contains(QString::fromUtf8(row.repositoryLine))) << errors.join('\n').toStdString();
  }
}

// A closed shift reports the figures stored at closing, whereas an open one has its expected cash
// worked out from the ledger up to the clock's time.
TEST_F(ReportsDataTest, CashRegisterReportTakesStoredClosingsAndLiveExpectedCashAndSharesMoneyByMethod) {
  sync([](AppDatabase& d) {
    ShiftsCompanion closed = ShiftsCompanion::insert(testId(20), kUser, 10000, day(8), day(8), day(8));
    closed.closedAt = day(10);
    closed.closingBalance = int64_t{50000};
    closed.actualBalance = int64_t{49000};
    // The difference is stored as counted cash minus closing balance: 49000 - 50000.
    closed.difference = int64_t{-1000};
    d.shifts().insert(closed);
    d.shifts().insert(ShiftsCompanion::insert(testId(21), kUser, 2000, day(11), day(11), day(11)));
    // Split into 100 cash and 50 card by the tenders below. Only the cash part enters the drawer,
    // but both show up by payment method.
    money(d, {testId(30), "sale", 150, "mixed", 0, day(12)});
    tender(d, testId(31), testId(30), 0, "cash", 100);
    tender(d, testId(32), testId(30), 1, "card", 50);
    money(d, {testId(33), "return", 30, "cash", 0, day(13)});
    // A sale on account brings in no money, so it changes neither the expected cash nor the
    // amounts by method.
    money(d, {testId(34), "sale", 400, "on_account", 0, day(13)});
  });
  const OrderedJson r = valueOf(repository.generateCashRegisterReport(dayStart, dayStart, kUser)).data;
  EXPECT_EQ(r["totalShifts"], 2);
  const OrderedJson& closed = r["shiftSummaries"][0];
  EXPECT_EQ(closed["expectedBalance"], 50000);
  EXPECT_EQ(closed["closingBalance"], 50000);
  EXPECT_EQ(closed["discrepancy"], -1000);
  EXPECT_EQ(closed["employeeName"], "cashier");
  const OrderedJson& open = r["shiftSummaries"][1];
  EXPECT_TRUE(open["closedAt"].is_null());
  EXPECT_TRUE(open["closingBalance"].is_null());
  EXPECT_EQ(open["expectedBalance"], 2000 + 100 - 30);  // up to the clock's 20:00
  // The open shift has no closing balance and adds nothing here, yet its 2070 does count in the
  // expected total.
  EXPECT_EQ(r["totalClosingBalance"], 50000);
  EXPECT_EQ(r["totalExpectedBalance"], 50000 + 2070);
  // Net amounts, not counts as in the sales report: cash is 100 - 30 = 70.
  EXPECT_EQ(r["transactionsByPaymentMethod"], OrderedJson::parse(R"({"cash": 70, "card": 50})"));
}

// Credit follows the employee stored on each transaction. What belongs to no listed user is stated
// separately, so the report still adds up to the ledger.
TEST_F(ReportsDataTest, EmployeeReportCreditsRevenueToWhoRecordedItAndStatesWhatNobodyWasCredited) {
  const QString mona = testId(40), gone = testId(41);
  sync([&](AppDatabase& d) {
    d.users().insert(UsersCompanion::insert(mona, "mona", "hash", "admin", day(8), day(8)));
    UsersCompanion deleted = UsersCompanion::insert(gone, "old", "hash", "employee", day(8), day(8));
    // A deleted user gets no line of their own, which leaves two employees, but the sale they
    // recorded still exists.
    deleted.isDeleted = true;
    d.users().insert(deleted);
    money(d, {testId(50), "sale", 1000});
    money(d, {testId(51), "sale", 2001});
    // Rows written by money belong to the cashier, so the employee is changed afterwards; the
    // insert must come first.
    auto recordedBy = [&](const QString& id, const QString& user) {
      d.execute("UPDATE transactions SET employee_id = ? WHERE id = ?", {user, id});
    };
    money(d, {testId(52), "sale", 1000});
    money(d, {testId(53), "return", 300});
    recordedBy(testId(52), mona);
    recordedBy(testId(53), mona);
    money(d, {testId(54), "sale", 500});
    recordedBy(testId(54), gone);
    ShiftsCompanion shift = ShiftsCompanion::insert(testId(60), kUser, 0, day(9), day(9), day(9));
    // One second short of two hours. Work time counts whole minutes, so this is 119 minutes and
    // not 120.
    shift.closedAt = day(9).addSeconds(7199);
    d.shifts().insert(shift);
    // Still open: it counts as a shift worked but adds no hours.
    d.shifts().insert(ShiftsCompanion::insert(testId(61), mona, 0, day(12), day(12), day(12)));
  });
  const OrderedJson r = valueOf(repository.generateEmployeePerformanceReport(dayStart, dayStart, kUser)).data;
  EXPECT_EQ(r["totalEmployees"], 2);
  const OrderedJson& cashier = r["employeeStats"][0];
  EXPECT_EQ(cashier["totalRevenue"], 3001);
  EXPECT_EQ(cashier["totalSales"], 2);
  EXPECT_EQ(cashier["averageTransactionValue"], 1501);  // 1500.5 away from zero
  EXPECT_EQ(cashier["shiftsWorked"], 1);
  EXPECT_DOUBLE_EQ(cashier["totalWorkHours"].get<double>(), 119.0 / 60);
  const OrderedJson& admin = r["employeeStats"][1];
  EXPECT_EQ(admin["role"], "admin");
  // 1000 - 300: a refund lowers the revenue of whoever recorded it, but is not a sale, so the
  // average divides by 1.
  EXPECT_EQ(admin["totalRevenue"], 700);
  EXPECT_EQ(admin["averageTransactionValue"], 700);
  EXPECT_EQ(admin["shiftsWorked"], 1);
  EXPECT_EQ(admin["totalWorkHours"], 0.0);
  EXPECT_EQ(r["topPerformers"][0]["employeeName"], "cashier");
  // The ledger holds 4201 and the listed users are credited with 3701.
  EXPECT_EQ(r["unattributedRevenue"], 500);  // the deleted user's sale
  EXPECT_EQ(r["revenueAnomaly"], 0);
}

// Users without any sales are still listed and can fill the ranking; fifteen users give a ranking
// of ten.
TEST_F(ReportsDataTest, EmployeeReportListsEveryUserRanksTenAndFlagsCreditBeyondTheLedger) {
  sync([](AppDatabase& d) {
    for (int i = 0; i < 14; ++i)
      d.users().insert(
          UsersCompanion::insert(testId(70 + i), QStringLiteral("user%1").arg(i), "hash", "employee", day(8), day(8)));
    // Settled for more than the session's price: the users are credited 500 more than the ledger counts.
    session(d, testId(90), 1000, day(14));
    money(d, {testId(91), "session_settlement", 1500, "cash", 0, day(14), std::nullopt, std::nullopt, testId(90)});
    // An active session with no user set. It counts as unattributed along with the completed one,
    // so the count does not depend on the session having ended.
    SessionsCompanion walkIn =
        SessionsCompanion::insert(testId(92), kResource, "Guest", day(15), "active", day(15), day(15));
    d.sessions().insert(walkIn);
  });
  const OrderedJson r = valueOf(repository.generateEmployeePerformanceReport(dayStart, dayStart, kUser)).data;
  EXPECT_EQ(r["employeeStats"].size(), 15u);
  EXPECT_EQ(r["topPerformers"].size(), 10u);
  EXPECT_EQ(r["topPerformers"][0]["totalRevenue"], 1500);
  // 1500 credited against 1000 in the ledger. The excess is reported as an anomaly, and
  // unattributed revenue stays at 0 instead of turning into -500.
  EXPECT_EQ(r["revenueAnomaly"], 500);
  EXPECT_EQ(r["unattributedRevenue"], 0);
  EXPECT_EQ(r["unattributedSessionCount"], 2);  // sessions started by nobody in particular
}

// Cost, net profit and margin are either all known or all absent; one line without a cost is
// enough to withhold them.
TEST_F(ReportsDataTest, ProfitAndLossFromTheLedgerWithMarginsAndReliability) {
  struct Case {
    const char* name;
    std::function<void(AppDatabase&)> write;
    // An empty optional means the figure is unknown, which the comparison keeps apart from a known
    // 0.
    std::optional<int64_t> cost, net;
    std::optional<double> margin;
    int64_t unknownLines, verifiedLines;
  };
  // First case: 10000 - 4000 - 2500 = 3500, or 35% of revenue. Last case: -3000 + 1000 = -2000;
  // dividing that by the negative revenue would show a gain of about 67%, so the margin is set to
  // 0.
  const std::vector<Case> cases = {
      {"verified costs give every figure",
       [](AppDatabase& d) {
         money(d, {testId(50), "sale", 10000});
         line(d, testId(51), testId(50), kProduct, 2, 10000, 4000);
         money(d, {testId(52), "expense", 2500, "cash", 0, day(12), std::nullopt, QStringLiteral("إيجار")});
       },
       4000, 3500, 35.0, 0, 1},
      {"one line without a cost hides the profit",
       [](AppDatabase& d) {
         money(d, {testId(50), "sale", 10000});
         line(d, testId(51), testId(50), kProduct, 1, 5000, 2000);
         line(d, testId(53), testId(50), kProduct, 1, 5000);
       },
       std::nullopt, std::nullopt, std::nullopt, 1, 1},
      {"refunds only: a known loss with a margin of 0",
       [](AppDatabase& d) {
         money(d, {testId(50), "return", 3000});
         line(d, testId(51), testId(50), kProduct, -1, -3000, -1000);
       },
       -1000, -2000, 0.0, 0, 1},
  };
  for (const Case& c : cases) {
    // Each case starts from an empty ledger and can reuse the same ids. Items go before the
    // transactions they refer to.
    sync([](AppDatabase& d) {
      d.execute("DELETE FROM transaction_items");
      d.execute("DELETE FROM transactions");
    });
    sync(c.write);
    const ProfitLossReportData r = valueOf(repository.generateProfitLossReport(dayStart, dayStart));
    EXPECT_EQ(r.costOfGoodsSold, c.cost) << c.name;
    EXPECT_EQ(r.netProfit, c.net) << c.name;
    EXPECT_EQ(r.profitMargin, c.margin) << c.name;
    EXPECT_EQ(r.unknownCostLineCount, c.unknownLines) << c.name;
    EXPECT_EQ(r.verifiedCostLineCount, c.verifiedLines) << c.name;
    // Revenue is known even when the profit is not, and a value other than 0 shows that the case's
    // rows were read.
    EXPECT_NE(r.totalRevenue, 0) << c.name;
  }
}

// An order without a session counts on the day it was completed; an order of a session waits for
// the session's end, whatever its own date or completion.
TEST_F(ReportsDataTest, CafeteriaRevenueCountsWalkInsWhenCompletedAndSessionOrdersWhenTheirSessionEnded) {
  sync([](AppDatabase& d) {
    // The totals 1000, 2000, 4000 and 8000 each double the last, so a wrong sum tells exactly
    // which orders were counted.
    auto order = [&](int n, int64_t total, const char* status, std::optional<QString> sessionId,
                     std::optional<DateTime> done) {
      CafeteriaOrdersCompanion o = CafeteriaOrdersCompanion::insert(testId(n), total, status, kUser, day(11), day(11));
      o.sessionId = sessionId;
      o.completedAt = done;
      d.cafeteriaOrders().insert(o);
    };
    order(60, 1000, "completed", std::nullopt, day(12));
    // The session ends at 01:00 on 11 March, moving its order of 10 March to the next day's
    // revenue.
    session(d, testId(70), 0, DateTime::local(2024, 3, 11, 1));
    order(61, 2000, "ready", testId(70), std::nullopt);
    order(62, 4000, "cancelled", testId(70), std::nullopt);
    SessionsCompanion running =
        SessionsCompanion::insert(testId(71), kResource, "Guest", day(12), "active", day(12), day(12));
    d.sessions().insert(running);
    // Its session is still running, so the order counts on neither day.
    order(63, 8000, "ready", testId(71), std::nullopt);
  });
  EXPECT_EQ(valueOf(repository.generateProfitLossReport(dayStart, dayStart)).cafeteriaRevenue, 1000);
  // Starting at 09:00 still finds the session that ended at 01:00, because the start is also moved
  // back to midnight.
  const DateTime next = DateTime::local(2024, 3, 11, 9);
  EXPECT_EQ(valueOf(repository.generateProfitLossReport(next, next)).cafeteriaRevenue, 2000);
}

// The order of the two instants is checked before they are widened to days: 10:00 to 09:00 on one
// day is refused, while two equal instants are accepted.
TEST_F(ReportsDataTest, APeriodEndingBeforeItStartsIsRefusedToTheMicrosecondAndLogged) {
  LogCapture log;
  const Result<SalesReportData> refused = repository.generateSalesReport(day(10), day(9)).result();
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.failure(), ValidationFailure(QStringLiteral("تاريخ النهاية يجب أن يكون بعد تاريخ البداية")));
  EXPECT_TRUE(repository.generateSalesReport(dayStart, dayStart).result().isOk());
  const QStringList info = log.messages(Logger::kInfo);
  // Two lines, because the refused request is logged as well; the start is announced before the
  // period is checked.
  EXPECT_TRUE(info.filter(QStringLiteral("Generating sales report from ")).size() == 2)
      << info.join('\n').toStdString();
  EXPECT_TRUE(info.contains(QStringLiteral("Sales report generated successfully")));
  EXPECT_TRUE(info.contains(QStringLiteral("Generating sales report data")));
}

// The envelope keeps the exact instants of the request, even though the rows were selected by
// whole days.
TEST_F(ReportsDataTest, EnvelopesAreStampedWhenMadeAndKeepThePeriodAsAsked) {
  const Report first = valueOf(repository.generateInventoryReport(day(10), day(9, 30).addDays(1), kUser));
  // The fake clock moves only when told to; without this step both reports would be made at the
  // same millisecond.
  clock->advanceMs(1);
  const Report second = valueOf(repository.generateCashRegisterReport(day(10), day(10), kUser));
  EXPECT_NE(first.id, second.id);
  // The id reads as a number of milliseconds no later than the envelope's own stamp.
  EXPECT_GE(second.generatedAt.millisecondsSinceEpoch(), second.id.toLongLong());
  EXPECT_EQ(first.startDate, day(10));
  EXPECT_EQ(first.endDate, day(9, 30).addDays(1));
  EXPECT_EQ(second.type, ReportType::cashRegister);
}

}  // namespace
}  // namespace orvanta::testing
