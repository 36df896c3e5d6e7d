// The ledgers over a generated file of a lounge's two years, each against the fewest hand-written
// SQL queries that compute the same totals over the same file:
//   - the money event projection of one month (its totals: revenue, money received, drawer
//     change, debt created, money received by method in the order the listing meets the methods);
//   - the managerial accounting report of one year (revenue by source, returns, taxes, cost of
//     goods, expenses, cash in and out, stock-count gains and losses, stock value, payables).
// Files of 100,000 and 1,000,000 money rows are generated once into the scratch folder and kept;
// the growth from the small to the large file is printed with the ratios.

#include "core/database/app_database.h"
#include "core/database/ledgers/accounting_report_calculator.h"
#include "core/database/ledgers/money_event_projection.h"
#include "core/utils/logger.h"
#include "features/reports/data/datasources/accounting_local_data_source.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"

#include <QCoreApplication>
#include <QHash>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

using namespace orvanta;

const DateTime kMonthStart = DateTime::local(2024, 3, 1);
const DateTime kMonthEnd = DateTime::local(2024, 3, 31, 23, 59, 59, 999);
const DateTime kYearStart = DateTime::local(2024, 1, 1);
const DateTime kYearEnd = DateTime::local(2024, 12, 31);

std::shared_ptr<AppDatabase> generatedFile(int64_t moneyRows) {
  LoungeDataOptions options;
  options.moneyRows = moneyRows;
  options.customers = moneyRows / 200;
  return generatedBenchFile(QStringLiteral("lounge_%1.db").arg(moneyRows), options);
}

// ---- the projection's totals by hand ----

struct Totals {
  int64_t revenue = 0, received = 0, drawer = 0, debt = 0;
  // Money received by method, in the order the listing first meets each method.
  std::vector<std::pair<QString, int64_t>> methods;
  bool operator==(const Totals&) const = default;
};

Totals handWrittenMonth(AppDatabase& d) {
  return d.transaction([&] {
    Totals t;
    const SqlArgs window{SqlValue(kMonthStart), SqlValue(kMonthEnd)};
    // The period's rows grouped by method: their effects, and the newest row of each method that
    // receives money (where the listing, newest first, meets the method).
    const char* received =
        "(CASE WHEN payment_method = 'on_account' THEN 0"
        "  WHEN type IN ('sale', 'session_settlement', 'debt_collection', 'package_sale') THEN amount"
        "  WHEN type IN ('return', 'package_refund') THEN -abs(amount) ELSE 0 END)";
    const auto byMethod = d.select(
        std::string("SELECT payment_method,"
                    " COALESCE(SUM(CASE WHEN type = 'sale' THEN (abs(amount) - abs(tax)) * (CASE WHEN amount < 0 THEN -1 ELSE 1 END)"
                    "  WHEN type = 'return' THEN -(abs(amount) - abs(tax)) ELSE 0 END), 0),"
                    " COALESCE(SUM(") + received + "), 0),"
                    " COALESCE(SUM(CASE WHEN payment_method != 'cash' THEN 0"
                    "  WHEN type = 'expense' THEN (CASE WHEN notes LIKE 'inventory\\_purchase|%' ESCAPE '\\' THEN 0 ELSE -abs(amount) END)"
                    "  WHEN type IN ('sale', 'session_settlement', 'debt_collection', 'package_sale') THEN amount"
                    "  WHEN type IN ('return', 'package_refund') THEN -abs(amount) ELSE 0 END), 0),"
                    " COALESCE(SUM(CASE WHEN payment_method = 'on_account' AND type IN ('sale', 'session_settlement') AND amount > 0"
                    "  THEN amount ELSE 0 END), 0),"
                    " MAX(CASE WHEN " + received + " != 0 THEN julianday(created_at) END) "
                    "FROM transactions WHERE is_deleted = 0 AND julianday(created_at) BETWEEN julianday(?) AND julianday(?) "
                    "GROUP BY payment_method",
        window);
    // The mixed rows' tender parts: their methods and the cash among them (the drawer's share).
    const auto parts = d.select(
        "SELECT p.method, SUM(CASE WHEN t.type IN ('return', 'package_refund') THEN -abs(p.amount) ELSE abs(p.amount) END),"
        " MAX(julianday(t.created_at)) FROM transactions t JOIN transaction_tenders p ON p.transaction_id = t.id"
        " AND p.is_deleted = 0 WHERE t.is_deleted = 0 AND julianday(t.created_at) BETWEEN julianday(?) AND julianday(?)"
        " AND +t.payment_method = 'mixed' AND t.amount != 0 AND +t.type IN ('sale', 'session_settlement', 'debt_collection',"
        " 'package_sale', 'return', 'package_refund') GROUP BY p.method",
        window);
    std::vector<std::tuple<double, QString, int64_t>> met;  // newest instant, method, amount
    QHash<QString, size_t> at;
    auto meet = [&](const QString& method, int64_t amount, const SqlValue& newest) {
      if (newest.isNull()) return;
      const auto known = at.constFind(method);
      if (known == at.constEnd()) {
        at.insert(method, met.size());
        met.emplace_back(newest.toReal(), method, amount);
        return;
      }
      auto& [instant, name, sum] = met[*known];
      instant = std::max(instant, newest.toReal());
      sum += amount;
    };
    for (const SqlRow& r : byMethod) {
      t.revenue += r.at(1).toInt();
      t.received += r.at(2).toInt();
      t.drawer += r.at(3).toInt();
      t.debt += r.at(4).toInt();
      if (r.at(0).toText() != QLatin1String("mixed")) meet(r.at(0).toText(), r.at(2).toInt(), r.at(5));
    }
    for (const SqlRow& r : parts) {
      if (r.at(0).toText() == QLatin1String("cash")) t.drawer += r.at(1).toInt();
      meet(r.at(0).toText(), r.at(1).toInt(), r.at(2));
    }
    std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    for (const auto& [instant, method, amount] : met) t.methods.emplace_back(method, amount);
    const auto sessions = d.selectOne(
        "SELECT COALESCE(SUM(s.total_cost - (SELECT COALESCE(SUM(x.tax), 0) FROM transactions x"
        " WHERE x.session_id = s.id AND +x.type = 'session_settlement' AND x.is_deleted = 0)), 0) FROM sessions s"
        " WHERE +s.status = 'completed' AND s.is_deleted = 0"
        " AND julianday(s.end_time) BETWEEN julianday(?) AND julianday(?)",
        window);
    const auto packages = d.selectOne(
        "SELECT COALESCE(SUM(value), 0) FROM package_entries WHERE kind != 'refund'"
        " AND julianday(created_at) BETWEEN julianday(?) AND julianday(?)",
        window);
    t.revenue += sessions->at(0).toInt() + packages->at(0).toInt();
    return t;
  });
}

Totals projectedMonth(AppDatabase& d) {
  const MoneyEventTotals totals = MoneyEventProjection(d).totals(kMonthStart, kMonthEnd);
  return {totals.revenue, totals.moneyReceived, totals.drawerDelta, totals.debtCreated, totals.tenderByMethod.entries()};
}

QString methodsText(const Totals& t) {
  QStringList out;
  for (const auto& [method, amount] : t.methods) out << method + QLatin1Char('=') + QString::number(amount);
  return out.join(QLatin1Char(' '));
}

// ---- the report's figures by hand ----

struct YearFigures {
  int64_t sales = 0, returns = 0, sessions = 0, expenses = 0, cashIn = 0, cashOut = 0, cost = 0;
  bool operator==(const YearFigures&) const = default;
};

YearFigures handWrittenYear(AppDatabase& d) {
  return d.transaction([&] {
    YearFigures f;
    const SqlArgs window{SqlValue(kYearStart), SqlValue(DateTime::local(2024, 12, 31, 23, 59, 59, 999))};
    // Money rows: revenue, returns, taxes, expenses and money by method.
    const auto rows = d.select(
        "SELECT t.type, t.payment_method, t.amount, t.tax, t.discount, t.notes, t.idempotency_key,"
        " (SELECT group_concat(p.method || ':' || p.amount) FROM transaction_tenders p WHERE p.transaction_id = t.id"
        "  AND p.is_deleted = 0) FROM transactions t WHERE t.is_deleted = 0"
        " AND julianday(t.created_at) BETWEEN julianday(?) AND julianday(?)",
        window);
    for (const SqlRow& r : rows) {
      const QString type = r.at(0).toText();
      const int64_t amount = r.at(2).toInt(), tax = r.at(3).toInt();
      const int64_t net = (std::abs(amount) - std::abs(tax)) * (amount < 0 ? -1 : 1);
      const QString key = r.at(6).isNull() ? QString() : r.at(6).toText();
      const QString notes = r.at(5).isNull() ? QString() : r.at(5).toText();
      const bool correction = key.startsWith(QLatin1String("settlement-reversal:")) || key.startsWith(QLatin1String("settlement-credit-note:"));
      if (type == QLatin1String("sale")) f.sales += net;
      if (type == QLatin1String("return") && !correction) f.returns += std::abs(net);
      if (type == QLatin1String("return") && correction) f.sessions -= std::abs(net);
      const bool supplier = notes.startsWith(QLatin1String("supplier_payment|"));
      const bool purchase = notes.startsWith(QLatin1String("inventory_purchase|"));
      if (type == QLatin1String("expense") && !supplier && !purchase) f.expenses += std::abs(amount);
      if (type == QLatin1String("expense") && !purchase) f.cashOut += std::abs(amount);
      const QString method = r.at(1).toText();
      if (method == QLatin1String("on_account") || type == QLatin1String("session_settlement")) continue;
      const int sign = type == QLatin1String("return") || type == QLatin1String("package_refund") ? -1
                       : (type == QLatin1String("sale") || type == QLatin1String("debt_collection") ||
                          type == QLatin1String("package_sale"))
                           ? 1
                           : 0;
      (sign > 0 ? f.cashIn : f.cashOut) += sign != 0 ? std::abs(amount) : 0;
    }
    // Sessions with their settlements' tax and money.
    const auto sessions = d.select(
        "SELECT s.total_cost, COALESCE(SUM(x.tax), 0),"
        " COALESCE(SUM(CASE WHEN x.payment_method = 'on_account' THEN 0 ELSE x.amount END), 0)"
        " FROM sessions s LEFT JOIN transactions x ON x.session_id = s.id AND +x.type = 'session_settlement'"
        " AND x.is_deleted = 0 WHERE +s.status = 'completed' AND s.is_deleted = 0"
        " AND julianday(s.end_time) BETWEEN julianday(?) AND julianday(?) GROUP BY s.id",
        window);
    for (const SqlRow& r : sessions) {
      f.sessions += r.at(0).toInt() - r.at(1).toInt();
      f.cashIn += r.at(2).toInt();
    }
    // Cost of goods: the lines of the year's sales and returns and the lines charged to its
    // sessions, each with how its cost is known; one unknown line makes the cost unknown, as in
    // the report (which prints it as -1 here).
    const char* kind =
        "CASE WHEN i.total_cost_snapshot IS NULL THEN 0 WHEN i.cost_basis = 'product_cost_at_consumption' THEN 1 "
        "WHEN i.cost_basis = 'moving_weighted_average_verified' THEN 2 "
        "WHEN i.cost_basis IN ('moving_weighted_average_estimated', 'moving_weighted_average') THEN 3 ELSE 0 END";
    const std::string lines =
        std::string("SELECT t.type = 'sale' AS sold, i.total_cost_snapshot AS cost, ") + kind +
        " AS kind, p.id IS NOT NULL AS counted FROM transactions t CROSS JOIN transaction_items i ON i.transaction_id = t.id"
        " LEFT JOIN products p ON p.id = i.product_id WHERE +t.type IN ('sale', 'return') AND t.is_deleted = 0"
        " AND julianday(t.created_at) BETWEEN julianday(?) AND julianday(?)"
        " UNION ALL SELECT 1, i.total_cost_snapshot, " + kind + ", 1 FROM sessions s CROSS JOIN transactions t"
        " ON t.session_id = s.id CROSS JOIN transaction_items i ON i.transaction_id = t.id CROSS JOIN products p"
        " ON p.id = i.product_id WHERE +t.type = 'session_charge' AND t.is_deleted = 0 AND +s.status = 'completed'"
        " AND s.is_deleted = 0 AND julianday(s.end_time) BETWEEN julianday(?) AND julianday(?)"
        " UNION ALL SELECT 1, i.total_cost_snapshot, " + kind + ", 1 FROM sessions s CROSS JOIN cafeteria_orders o"
        " ON o.session_id = s.id CROSS JOIN cafeteria_order_items i ON i.order_id = o.id CROSS JOIN products p"
        " ON p.id = i.product_id WHERE o.is_deleted = 0 AND o.status != 'cancelled' AND +s.status = 'completed'"
        " AND s.is_deleted = 0 AND julianday(s.end_time) BETWEEN julianday(?) AND julianday(?)";
    SqlArgs three = window;
    three.insert(three.end(), window.begin(), window.end());
    three.insert(three.end(), window.begin(), window.end());
    const auto cost = d.selectOne(
        "SELECT COALESCE(SUM(CASE WHEN sold AND kind > 0 THEN cost ELSE 0 END), 0), COALESCE(SUM(sold AND kind = 0), 0),"
        " SUM(counted AND kind = 0), SUM(counted AND kind = 1), SUM(counted AND kind = 2), SUM(counted AND kind = 3)"
        " FROM (" + lines + ")",
        three);
    f.cost = cost->at(1).toInt() > 0 ? -1 : cost->at(0).toInt();
    // Stock counts, stock value and payables.
    d.select("SELECT e.cogs_piastres, e.value_after - e.value_before FROM inventory_movements m"
             " LEFT JOIN inventory_value_events e ON e.request_id = m.id"
             " WHERE m.reference_type IN ('inventory_loss', 'inventory_gain')"
             " AND julianday(m.created_at) BETWEEN julianday(?) AND julianday(?)",
             window);
    d.selectOne("SELECT SUM(inventory_value_total) FROM products WHERE is_deleted = 0");
    d.selectOne("SELECT (SELECT COALESCE(SUM(total_cost_piastres), 0) FROM purchase_receipts) -"
                " (SELECT COALESCE(SUM(amount_piastres), 0) FROM supplier_payments)");
    return f;
  });
}

YearFigures reportedYear(AppDatabase& d) {
  static const AccountingReportCalculator calculator;
  const ManagerialAccountingReport r = AccountingLocalDataSource(d, calculator).generateReport(kYearStart, kYearEnd);
  return {r.salesRevenue, r.returns, r.sessionsRevenue, r.expenses, r.cashIn, r.cashOut, r.costOfGoods.value_or(-1)};
}

template <class F>
double secondsOf(AppDatabase& db, F work) {
  const auto started = std::chrono::steady_clock::now();
  db.run([work](AppDatabase& d) { (void)work(d); }).waitForFinished();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  std::vector<int64_t> sizes = {100000, 1000000};
  if (const char* only = std::getenv("LEDGER_BENCH_ROWS")) sizes = {std::atoll(only)};
  std::map<int64_t, std::shared_ptr<AppDatabase>> files;
  for (const int64_t rows : sizes) {
    auto db = generatedFile(rows);
    files[rows] = db;
    const Totals a = db->run(projectedMonth).result(), b = db->run(handWrittenMonth).result();
    std::printf("%lld rows, month totals: projection %lld/%lld/%lld/%lld [%s], hand-written %lld/%lld/%lld/%lld [%s]%s\n",
                static_cast<long long>(rows), (long long)a.revenue, (long long)a.received, (long long)a.drawer,
                (long long)a.debt, qPrintable(methodsText(a)), (long long)b.revenue, (long long)b.received,
                (long long)b.drawer, (long long)b.debt, qPrintable(methodsText(b)), a == b ? "" : " (DIFFERENT)");
    const YearFigures y = db->run(reportedYear).result(), h = db->run(handWrittenYear).result();
    std::printf("%lld rows, year: report sales %lld returns %lld sessions %lld expenses %lld in %lld out %lld cost %lld;"
                " hand-written %lld %lld %lld %lld %lld %lld %lld\n",
                static_cast<long long>(rows), (long long)y.sales, (long long)y.returns, (long long)y.sessions,
                (long long)y.expenses, (long long)y.cashIn, (long long)y.cashOut, (long long)y.cost, (long long)h.sales,
                (long long)h.returns, (long long)h.sessions, (long long)h.expenses, (long long)h.cashIn,
                (long long)h.cashOut, (long long)h.cost);
    const std::string size = std::to_string(rows);
    registerRatio("money event projection, one month / hand-written SQL (" + size + " rows)", [db] {
      return RatioSides{[db] { db->run(projectedMonth).waitForFinished(); },
                        [db] { db->run(handWrittenMonth).waitForFinished(); }};
    }, RatioOptions{.repetitions = 7, .minSeconds = 0.2, .target = 1.5});
    registerRatio("accounting report, one year / hand-written SQL (" + size + " rows)", [db] {
      return RatioSides{[db] { db->run(reportedYear).waitForFinished(); },
                        [db] { db->run(handWrittenYear).waitForFinished(); }};
    }, RatioOptions{.repetitions = 7, .minSeconds = 0.2, .target = 1.5});
  }
  // The growth from the small to the large file, timed before the ratios so that their table
  // is what the run prints last.
  for (const char* which : {"projection", "report"}) {
    double t[2];
    if (sizes.size() < 2) break;
    for (int i = 0; i < 2; ++i) {
      AppDatabase& db = *files[sizes[i]];
      t[i] = which[0] == 'p' ? secondsOf(db, projectedMonth) : secondsOf(db, reportedYear);
    }
    std::printf("%s: %.3f s at 100,000 rows, %.3f s at 1,000,000 rows (x%.1f)\n", which, t[0], t[1], t[1] / t[0]);
  }
  std::fflush(stdout);
  return runRatioBenchmarks(argc, argv);
}
