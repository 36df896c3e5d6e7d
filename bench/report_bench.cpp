// The reports over the generated file of a lounge's two years (1,000,000 money rows), each
// against hand-written SQL that reads the same rows and computes the same totals:
//   - the sales report of the year 2024 (sales, returns, sale rows by method, every product's
//     quantity and revenue with its category);
//   - the profit and loss report of 2024 (revenue by source, returns and corrections, expenses by
//     note, the cost of goods with how each line's cost is known, returns without lines, stock
//     counts, cafeteria takings).
// And the PDF export of a 10,000-row report (an accounting statement of 10,000 expense
// categories) against writing the same texts to a plain text file.
// Ratios are timed by the process's CPU time, so other programs on a loaded machine fall on
// neither side.

#include "core/database/app_database.h"
#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/utils/logger.h"
#include "features/reports/data/datasources/reports_local_data_source.h"
#include "features/reports/data/services/pdf_export_service.h"
#include "features/reports/data/services/report_export_texts.h"
#include "ratio_runner.h"

#include "support/generated_bench_file.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSet>

#include <cstdio>
#include <cstdlib>

namespace {

using namespace orvanta;

const DateTime kYearStart = DateTime::local(2024, 1, 1);
const DateTime kYearEnd = DateTime::local(2024, 12, 31);
const SqlArgs kYear{SqlValue(DateTime::local(2024, 1, 1)), SqlValue(DateTime::local(2024, 12, 31, 23, 59, 59, 999))};

constexpr const char* kCorrection =
    "(substr(idempotency_key, 1, 20) = 'settlement-reversal:' OR substr(idempotency_key, 1, 23) = "
    "'settlement-credit-note:')";
constexpr const char* kKind =
    "CASE WHEN i.total_cost_snapshot IS NULL THEN 0 WHEN i.cost_basis = 'product_cost_at_consumption' THEN 1 "
    "WHEN i.cost_basis = 'moving_weighted_average_verified' THEN 2 "
    "WHEN i.cost_basis IN ('moving_weighted_average_estimated', 'moving_weighted_average') THEN 3 ELSE 0 END";

// The year's consumption lines: counter sales and returns, tab charges and cafeteria items of the
// sessions that ended in it.
std::string yearLines() {
  const std::string kind = kKind;
  return "SELECT p.id AS product, p.name AS name, p.category_id AS category, i.quantity AS quantity, "
         "i.total - i.discount AS revenue, i.total_cost_snapshot AS cost, t.type = 'return' AS returned, " +
         kind +
         " AS kind FROM transactions t CROSS JOIN transaction_items i ON i.transaction_id = t.id "
         "CROSS JOIN products p ON p.id = i.product_id WHERE +t.type IN ('sale', 'return') AND t.is_deleted = 0 "
         "AND julianday(t.created_at) BETWEEN julianday(?) AND julianday(?) "
         "UNION ALL SELECT p.id, p.name, p.category_id, i.quantity, i.total - i.discount, i.total_cost_snapshot, 0, " +
         kind +
         " FROM sessions s CROSS JOIN transactions t ON t.session_id = s.id CROSS JOIN transaction_items i "
         "ON i.transaction_id = t.id CROSS JOIN products p ON p.id = i.product_id WHERE +t.type = 'session_charge' "
         "AND t.is_deleted = 0 AND +s.status = 'completed' AND s.is_deleted = 0 "
         "AND julianday(s.end_time) BETWEEN julianday(?) AND julianday(?) "
         "UNION ALL SELECT p.id, p.name, p.category_id, i.quantity, i.total, i.total_cost_snapshot, 0, " +
         kind +
         " FROM sessions s CROSS JOIN cafeteria_orders o ON o.session_id = s.id CROSS JOIN cafeteria_order_items i "
         "ON i.order_id = o.id CROSS JOIN products p ON p.id = i.product_id WHERE o.is_deleted = 0 "
         "AND o.status != 'cancelled' AND +s.status = 'completed' AND s.is_deleted = 0 "
         "AND julianday(s.end_time) BETWEEN julianday(?) AND julianday(?)";
}

SqlArgs threeTimes(const SqlArgs& args) {
  SqlArgs out = args;
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// The counter rows' totals: sales net of tax, their count, returns and corrections net of tax,
// operating expenses.
struct CounterTotals {
  int64_t sales = 0, saleCount = 0, returns = 0, corrections = 0, expenses = 0;
};

CounterTotals counterTotals(AppDatabase& d) {
  const auto r = d.selectOne(
      std::string("SELECT COALESCE(SUM(CASE WHEN type = 'sale' THEN (abs(amount) - abs(tax)) * "
                  "(CASE WHEN amount < 0 THEN -1 ELSE 1 END) END), 0), COALESCE(SUM(type = 'sale'), 0), "
                  "COALESCE(SUM(CASE WHEN type = 'return' AND NOT COALESCE(") +
          kCorrection +
          ", 0) THEN abs(abs(amount) - abs(tax)) END), 0), "
          "COALESCE(SUM(CASE WHEN type = 'return' AND COALESCE(" +
          kCorrection +
          ", 0) THEN abs(abs(amount) - abs(tax)) END), 0), "
          "COALESCE(SUM(CASE WHEN type = 'expense' AND NOT (COALESCE(substr(notes, 1, 17) = 'supplier_payment|', 0) "
          "OR COALESCE(substr(notes, 1, 19) = 'inventory_purchase|', 0)) THEN abs(amount) END), 0) "
          "FROM transactions WHERE is_deleted = 0 AND +type IN ('sale', 'return', 'expense') "
          "AND julianday(created_at) BETWEEN julianday(?) AND julianday(?)",
      kYear);
  return {r->at(0).toInt(), r->at(1).toInt(), r->at(2).toInt(), r->at(3).toInt(), r->at(4).toInt()};
}

struct SalesFigures {
  int64_t sales = 0, returns = 0, count = 0, methods = 0, products = 0, categories = 0, lineRevenue = 0;
};

SalesFigures handWrittenSales(AppDatabase& d) {
  return d.transaction([&] {
    const CounterTotals c = counterTotals(d);
    SalesFigures f{c.sales, c.returns, c.saleCount};
    f.methods = static_cast<int64_t>(d.select("SELECT payment_method, COUNT(*) FROM transactions WHERE is_deleted = 0 "
                                              "AND +type = 'sale' AND julianday(created_at) BETWEEN julianday(?) AND "
                                              "julianday(?) GROUP BY payment_method",
                                              kYear)
                                         .size());
    const auto products = d.select(
        "SELECT l.product, l.name, COALESCE(c.name, 'غير مصنّف'), SUM(l.quantity), SUM(l.revenue) "
        "FROM (" +
            yearLines() +
            ") l LEFT JOIN categories c ON c.id = l.category "
            "GROUP BY l.product",
        threeTimes(kYear));
    QSet<QString> categories;
    for (const SqlRow& r : products) {
      categories.insert(r.at(2).toText());
      f.lineRevenue += r.at(4).toInt();
    }
    f.products = static_cast<int64_t>(products.size());
    f.categories = categories.size();
    return f;
  });
}

SalesFigures reportedSales(AppDatabase& d) {
  const SalesReportData r = ReportsLocalDataSource(d).generateSalesReport(kYearStart, kYearEnd);
  int64_t lineRevenue = 0;
  for (const auto& [name, amount] : r.salesByCategory.entries()) lineRevenue += amount;
  return {r.totalSales,
          r.totalReturns,
          r.transactionCount,
          static_cast<int64_t>(r.transactionsByPaymentMethod.size()),
          static_cast<int64_t>(r.topProducts.size()),
          static_cast<int64_t>(r.salesByCategory.size()),
          lineRevenue};
}

struct ProfitFigures {
  int64_t revenue = 0, sessions = 0, sales = 0, cafeteria = 0, expenses = 0, cost = 0, unknownLines = 0;
};

ProfitFigures handWrittenProfitLoss(AppDatabase& d) {
  return d.transaction([&] {
    const CounterTotals c = counterTotals(d);
    d.select(
        "SELECT notes, SUM(abs(amount)) FROM transactions WHERE is_deleted = 0 AND +type = 'expense' "
        "AND julianday(created_at) BETWEEN julianday(?) AND julianday(?) GROUP BY notes",
        kYear);
    const auto sessions = d.selectOne(
        "SELECT COALESCE(SUM(s.total_cost), 0) - COALESCE((SELECT SUM(x.tax) FROM sessions s2 CROSS JOIN transactions "
        "x "
        "ON x.session_id = s2.id WHERE +x.type = 'session_settlement' AND x.is_deleted = 0 AND +s2.status = "
        "'completed' "
        "AND s2.is_deleted = 0 AND julianday(s2.end_time) BETWEEN julianday(?1) AND julianday(?2)), 0) FROM sessions s "
        "WHERE +s.status = 'completed' AND s.is_deleted = 0 AND julianday(s.end_time) BETWEEN julianday(?1) AND "
        "julianday(?2)",
        kYear);
    const auto packages = d.selectOne(
        "SELECT COALESCE(SUM(value), 0) FROM package_entries WHERE kind != 'refund' "
        "AND julianday(created_at) BETWEEN julianday(?) AND julianday(?)",
        kYear);
    const auto cost = d.selectOne(
        "SELECT COALESCE(SUM(CASE WHEN NOT returned AND kind > 0 THEN cost END), 0), "
        "COALESCE(SUM(CASE WHEN returned AND kind > 0 THEN abs(cost) END), 0), COALESCE(SUM(kind = 0), 0), "
        "COALESCE(SUM(kind = 1), 0), COALESCE(SUM(kind = 2), 0), COALESCE(SUM(kind = 3), 0) FROM (" +
            yearLines() + ")",
        threeTimes(kYear));
    d.select(
        "SELECT id FROM transactions WHERE is_deleted = 0 AND +type = 'return' AND julianday(created_at) BETWEEN "
        "julianday(?) AND julianday(?) AND NOT EXISTS (SELECT 1 FROM transaction_items i WHERE i.transaction_id = "
        "transactions.id)",
        kYear);
    d.select(
        "SELECT m.id, m.quantity, e.request_id, e.value_before, e.value_after, e.cogs_piastres FROM "
        "inventory_movements m LEFT JOIN inventory_value_events e ON e.request_id = m.id WHERE m.reference_type IN "
        "('inventory_loss', 'inventory_gain') AND julianday(m.created_at) BETWEEN julianday(?) AND julianday(?)",
        kYear);
    d.selectOne(
        "SELECT COUNT(*) FROM inventory_value_events e LEFT JOIN inventory_movements m ON m.id = e.request_id "
        "WHERE m.id IS NULL AND julianday(e.created_at) BETWEEN julianday(?) AND julianday(?)",
        kYear);
    const auto cafeteria = d.selectOne(
        "SELECT (SELECT COALESCE(SUM(total), 0) FROM cafeteria_orders WHERE is_deleted = 0 AND session_id IS NULL "
        "AND status = 'completed' AND julianday(completed_at) BETWEEN julianday(?1) AND julianday(?2)) + "
        "(SELECT COALESCE(SUM(o.total), 0) FROM sessions s CROSS JOIN cafeteria_orders o ON o.session_id = s.id "
        "WHERE o.is_deleted = 0 AND o.status != 'cancelled' AND +s.status = 'completed' AND s.is_deleted = 0 "
        "AND julianday(s.end_time) BETWEEN julianday(?1) AND julianday(?2))",
        kYear);
    ProfitFigures f;
    f.sessions = sessions->at(0).toInt() - c.corrections;
    f.sales = c.sales - c.returns;
    f.revenue = f.sessions + f.sales + packages->at(0).toInt();
    f.cafeteria = cafeteria->at(0).toInt();
    f.expenses = c.expenses;
    f.unknownLines = cost->at(2).toInt();
    f.cost = f.unknownLines > 0 ? -1 : cost->at(0).toInt() - cost->at(1).toInt();
    return f;
  });
}

ProfitFigures reportedProfitLoss(AppDatabase& d) {
  const ProfitLossReportData r = ReportsLocalDataSource(d).generateProfitLossReport(kYearStart, kYearEnd);
  return {r.totalRevenue,        r.sessionsRevenue, r.salesRevenue,
          r.cafeteriaRevenue,    r.totalExpenses,   r.costOfGoodsSold.value_or(-1),
          r.unknownCostLineCount};
}

Report statementOf(int rows) {
  ManagerialAccountingReport accounting;
  accounting.salesRevenue = 123456789;
  for (int i = 0; i < rows; ++i)
    accounting.expensesByCategory[QStringLiteral("مصروف تشغيلي رقم %1").arg(i + 1)] = 1250 + i;
  Report report;
  report.id = QStringLiteral("1");
  report.type = ReportType::accounting;
  report.startDate = kYearStart;
  report.endDate = kYearEnd;
  report.data = accounting.toJson();
  report.generatedAt = DateTime::local(2025, 1, 1, 9);
  return report;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  LoungeDataOptions options;
  options.moneyRows = 1000000;
  options.customers = options.moneyRows / 200;
  auto db = generatedBenchFile(QStringLiteral("lounge_%1.db").arg(options.moneyRows), options);

  const SalesFigures s = db->run(reportedSales).result(), hs = db->run(handWrittenSales).result();
  std::printf(
      "sales 2024: report %lld/%lld/%lld methods %lld, %lld categories, lines %lld; hand-written %lld/%lld/%lld "
      "methods %lld, %lld categories, lines %lld\n",
      (long long)s.sales, (long long)s.returns, (long long)s.count, (long long)s.methods, (long long)s.categories,
      (long long)s.lineRevenue, (long long)hs.sales, (long long)hs.returns, (long long)hs.count, (long long)hs.methods,
      (long long)hs.categories, (long long)hs.lineRevenue);
  const ProfitFigures p = db->run(reportedProfitLoss).result(), hp = db->run(handWrittenProfitLoss).result();
  std::printf(
      "profit and loss 2024: report revenue %lld sessions %lld sales %lld cafeteria %lld expenses %lld cost %lld "
      "unknown %lld; hand-written %lld %lld %lld %lld %lld %lld %lld\n",
      (long long)p.revenue, (long long)p.sessions, (long long)p.sales, (long long)p.cafeteria, (long long)p.expenses,
      (long long)p.cost, (long long)p.unknownLines, (long long)hp.revenue, (long long)hp.sessions, (long long)hp.sales,
      (long long)hp.cafeteria, (long long)hp.expenses, (long long)hp.cost, (long long)hp.unknownLines);
  std::fflush(stdout);

  const RatioOptions reportOptions{
      .repetitions = 9, .minSeconds = 0.2, .batch = 1, .clock = RatioClock::processCpu, .target = 2.0};
  registerRatio(
      "sales report, one year / hand-written SQL (1,000,000 rows)",
      [db] {
        return RatioSides{[db] { db->run(reportedSales).waitForFinished(); },
                          [db] { db->run(handWrittenSales).waitForFinished(); }};
      },
      reportOptions);
  registerRatio(
      "profit and loss report, one year / hand-written SQL (1,000,000 rows)",
      [db] {
        return RatioSides{[db] { db->run(reportedProfitLoss).waitForFinished(); },
                          [db] { db->run(handWrittenProfitLoss).waitForFinished(); }};
      },
      reportOptions);

  const QString folder = QDir(QString::fromStdString(benchScratchFolder())).filePath(QStringLiteral("report_exports"));
  QDir(folder).removeRecursively();
  auto pdf = std::make_shared<PdfExportService>([folder] { return folder; });
  const Report statement = statementOf(10000);
  registerRatio(
      "PDF export of a 10,000-row report / the same texts as plain text",
      [pdf, statement, folder] {
        return RatioSides{[pdf, statement] { QFile::remove(pdf->exportToPdf(statement).result()); },
                          [statement, folder] {
                            const QString texts = PdfExportService::layoutOf(statement).texts().join(QLatin1Char('\n'));
                            QFile::remove(report_export::writeReportFile(
                                report_export::reportFilePath(report_export::reportsFolder(folder), statement.type,
                                                              DateTime::now(), QStringLiteral("txt")),
                                texts.toUtf8()));
                          }};
      },
      RatioOptions{
          .repetitions = 5, .minSeconds = 0.5, .batch = 1, .clock = RatioClock::processCpu, .target = std::nullopt});
  return runRatioBenchmarks(argc, argv);
}
