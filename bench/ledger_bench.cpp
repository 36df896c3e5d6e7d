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

// The month's two ends go straight into inclusive BETWEEN tests, so the end is the last
// millisecond of 31 March; a midnight end would drop that day's rows.
const DateTime kMonthStart = DateTime::local(2024, 3, 1);
const DateTime kMonthEnd = DateTime::local(2024, 3, 31, 23, 59, 59, 999);
// kYearEnd is the midnight that opens 31 December. It goes to the report as it stands, while
// handWrittenYear binds the last millisecond of that day instead.
const DateTime kYearStart = DateTime::local(2024, 1, 1);
const DateTime kYearEnd = DateTime::local(2024, 12, 31);

// The row count is part of the file name, so each size has a file of its own.
std::shared_ptr<AppDatabase> generatedFile(int64_t moneyRows) {
  return generatedBenchFile(QStringLiteral("lounge_%1.db").arg(moneyRows), yearsOfABusyLounge(moneyRows));
}

// ---- the projection's totals by hand ----

struct Totals {
  // projectedMonth fills this struct by position, so the order of these fields matters: all four
  // are int64_t, and a swap would still compile.
  int64_t revenue = 0, received = 0, drawer = 0, debt = 0;
  // Money received by method, in the order the listing first meets each method.
  std::vector<std::pair<QString, int64_t>> methods;
  // The vector is compared element by element, so the same methods with the same amounts in
  // another order count as different.
  bool operator==(const Totals&) const = default;
};

// Computes the month from four reads: rows grouped by method, the parts of mixed rows, completed
// sessions and package entries. Only sale and return rows give revenue in the first read; session
// and package revenue is added from the last two, so a settlement or package_sale row counts as
// money received without counting twice as revenue.
Totals handWrittenMonth(AppDatabase& d) {
  // One transaction around the reads lets them all see the same state of the file.
  return d.transaction([&] {
    Totals t;
    // The two values are bound by position, so each query given this list must have exactly two
    // placeholders, start before end.
    const SqlArgs window{SqlValue(kMonthStart), SqlValue(kMonthEnd)};
    // The period's rows grouped by method: their effects, and the newest row of each method that
    // receives money (where the listing, newest first, meets the method).
    const char* received =
        "(CASE WHEN payment_method = 'on_account' THEN 0"
        "  WHEN type IN ('sale', 'session_settlement', 'debt_collection', 'package_sale') THEN amount"
        "  WHEN type IN ('return', 'package_refund') THEN -abs(amount) ELSE 0 END)";
    // Columns: method, revenue, received, drawer, debt, newest receiving instant. A sale of 1140
    // with tax 140 adds (1140 - 140) * 1 = 1000 to revenue, and a return of the same adds -1000.
    // The LIKE pattern escapes its underscore, which would otherwise match any character. An
    // expense with null notes matches no pattern and falls to the ELSE, so it does leave the
    // drawer. The last column is null for a method whose rows moved no money.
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
    // Maps a method to its position in met. The positions hold only while met is appended to, so
    // meet must not be called after the sort below.
    QHash<QString, size_t> at;
    // Adds an amount to its method and keeps the later instant. Cash can come both from its own
    // rows and from parts of mixed rows: 500 met at day 10 and then 200 met at day 15 become one
    // entry of 700 at day 15. A null instant means that no row of the method moved money, so the
    // method is not listed, not even with 0.
    auto meet = [&](const QString& method, int64_t amount, const SqlValue& newest) {
      if (newest.isNull()) return;
      const auto known = at.constFind(method);
      if (known == at.constEnd()) {
        at.insert(method, met.size());
        met.emplace_back(newest.toReal(), method, amount);
        return;
      }
      // The binding is a reference, so the two assignments below change the entry inside met.
      auto& [instant, name, sum] = met[*known];
      instant = std::max(instant, newest.toReal());
      sum += amount;
    };
    for (const SqlRow& r : byMethod) {
      t.revenue += r.at(1).toInt();
      t.received += r.at(2).toInt();
      t.drawer += r.at(3).toInt();
      t.debt += r.at(4).toInt();
      // Mixed rows have already given their full amount to received, but the listing names the
      // methods of their parts, so "mixed" itself is left out here.
      if (r.at(0).toText() != QLatin1String("mixed")) meet(r.at(0).toText(), r.at(2).toInt(), r.at(5));
    }
    for (const SqlRow& r : parts) {
      // The grouped query gives mixed rows a drawer change of 0, so their cash parts are added
      // here. The sums are already signed: returns and refunds are negative.
      if (r.at(0).toText() == QLatin1String("cash")) t.drawer += r.at(1).toInt();
      meet(r.at(0).toText(), r.at(1).toInt(), r.at(2));
    }
    // Newest first, the order in which the listing meets the methods. Methods with equal instants
    // keep the order in which they were met, those from the grouped rows before those found only
    // in parts.
    std::stable_sort(met.begin(), met.end(), [](const auto& a, const auto& b) { return std::get<0>(a) > std::get<0>(b); });
    for (const auto& [instant, method, amount] : met) t.methods.emplace_back(method, amount);
    // A session earns its total cost less the tax of its settlements: 570 with 70 of tax gives
    // 500. The session's end decides the period, and the tax is taken whatever the settlement's
    // own date. The unary plus leaves a value unchanged but keeps SQLite from using an index on
    // that column.
    const auto sessions = d.selectOne(
        "SELECT COALESCE(SUM(s.total_cost - (SELECT COALESCE(SUM(x.tax), 0) FROM transactions x"
        " WHERE x.session_id = s.id AND +x.type = 'session_settlement' AND x.is_deleted = 0)), 0) FROM sessions s"
        " WHERE +s.status = 'completed' AND s.is_deleted = 0"
        " AND julianday(s.end_time) BETWEEN julianday(?) AND julianday(?)",
        window);
    // Every kind but a refund counts its value as revenue at the moment the entry was created.
    const auto packages = d.selectOne(
        "SELECT COALESCE(SUM(value), 0) FROM package_entries WHERE kind != 'refund'"
        " AND julianday(created_at) BETWEEN julianday(?) AND julianday(?)",
        window);
    t.revenue += sessions->at(0).toInt() + packages->at(0).toInt();
    return t;
  });
}

// Positional initialisation: the values must stay in the order in which Totals declares its
// fields.
Totals projectedMonth(AppDatabase& d) {
  const MoneyEventTotals totals = MoneyEventProjection(d).totals(kMonthStart, kMonthEnd);
  return {totals.revenue, totals.moneyReceived, totals.drawerDelta, totals.debtCreated, totals.tenderByMethod.entries()};
}

// Gives text such as "cash=700 card=300", in the stored order, so a difference in order shows in
// the printed line too.
QString methodsText(const Totals& t) {
  QStringList out;
  for (const auto& [method, amount] : t.methods) out << method + QLatin1Char('=') + QString::number(amount);
  return out.join(QLatin1Char(' '));
}

// ---- the report's figures by hand ----

using Amounts = std::map<QString, int64_t>;

// reportedYear fills this struct by position, and all the numbers share one type, so a new field
// must go in the same place here, there and in yearText. A cost of -1 stands for unknown. The
// amounts are sorted maps, so unlike Totals, the order in which keys were met plays no part in the
// comparison.
struct YearFigures {
  int64_t sales = 0, returns = 0, sessions = 0, expenses = 0, cashIn = 0, cashOut = 0, cost = 0;
  int64_t taxCollected = 0, taxReturned = 0, discounts = 0;
  int64_t gains = 0, losses = 0, stockIssues = 0;
  int64_t unknownLines = 0, phaseALines = 0, verifiedLines = 0, estimatedLines = 0;
  int64_t stockValue = 0, unknownProducts = 0, unknownQuantity = 0, payables = 0;
  Amounts bySource, byCategory, byMethod;
  bool operator==(const YearFigures&) const = default;
};

// Builds the year in stages that share f. Ordinary money rows are walked one by one, while session
// revenue, tax and money are read through the sessions that ended in the year. Cost of goods,
// stock counts, stock value and payables follow, each from its own queries.
YearFigures handWrittenYear(AppDatabase& d) {
  return d.transaction([&] {
    YearFigures f;
    // The end is written out to the last millisecond because the queries compare instants, and
    // kYearEnd would cut off nearly all of 31 December.
    const SqlArgs window{SqlValue(kYearStart), SqlValue(DateTime::local(2024, 12, 31, 23, 59, 59, 999))};
    // A share of money moved under a method: into cash in or cash out by its sign.
    auto move = [&f](const QString& method, int64_t amount) {
      // Moving -300 under cash raises cashOut by 300 and lowers the method's balance by 300. An
      // amount of 0 changes neither total but still creates the method's entry, which the map
      // comparison sees.
      if (amount > 0) f.cashIn += amount;
      if (amount < 0) f.cashOut += -amount;
      f.byMethod[method] += amount;
    };
    // Money rows: revenue, returns, taxes, discounts, expenses and money by method. The session
    // rows count through their sessions below.
    const auto rows = d.select(
        "SELECT t.type, t.payment_method, t.amount, t.tax, t.discount, t.notes, t.idempotency_key,"
        " (SELECT group_concat(p.method || ':' || p.amount) FROM transaction_tenders p WHERE p.transaction_id = t.id"
        "  AND p.is_deleted = 0) FROM transactions t WHERE t.is_deleted = 0"
        " AND julianday(t.created_at) BETWEEN julianday(?) AND julianday(?)",
        window);
    for (const SqlRow& r : rows) {
      const QString type = r.at(0).toText();
      // These rows belong to the year in which their session ended, not to their own date.
      // Counting them here as well would double the sessions that ended this year and bring in
      // sessions of other years.
      if (type == QLatin1String("session_settlement") || type == QLatin1String("session_charge")) continue;
      const int64_t amount = r.at(2).toInt(), tax = r.at(3).toInt();
      // Takes the tax off the size of the amount and then restores the sign: 1140 with tax 140
      // gives 1000, and -1140 with tax -140 gives -1000.
      const int64_t net = (std::abs(amount) - std::abs(tax)) * (amount < 0 ? -1 : 1);
      const QString key = r.at(6).isNull() ? QString() : r.at(6).toText();
      const QString notes = r.at(5).isNull() ? QString() : r.at(5).toText();
      const QString method = r.at(1).toText();
      if (type == QLatin1String("sale")) {
        // Tournament fees stay part of sales; only the split by source sets them apart.
        f.sales += net;
        f.bySource[notes.startsWith(QLatin1String("tournament_entry_fee|")) ? QStringLiteral("tournaments")
                                                                             : QStringLiteral("sales")] += net;
        f.taxCollected += tax;
        f.discounts += r.at(4).toInt();
      } else if (type == QLatin1String("return")) {
        // A return whose key marks it as a settlement reversal or credit note takes its net off
        // session revenue. Any other return goes to the returns figure, and the tax of both kinds
        // counts as returned.
        const bool correction = key.startsWith(QLatin1String("settlement-reversal:")) ||
                                key.startsWith(QLatin1String("settlement-credit-note:"));
        if (correction) {
          f.sessions -= std::abs(net);
          f.bySource[QStringLiteral("sessions")] -= std::abs(net);
        } else {
          f.returns += std::abs(net);
        }
        f.taxReturned += std::abs(tax);
      } else if (type == QLatin1String("expense") && !notes.startsWith(QLatin1String("inventory_purchase|"))) {
        // A supplier payment is money out but no expense. An inventory purchase never gets this
        // far, so it is in neither figure.
        if (!notes.startsWith(QLatin1String("supplier_payment|"))) {
          f.expenses += std::abs(amount);
          const QString category = notes.trimmed();
          // The trimmed notes serve as the category, except that every tournament prize shares one
          // category and empty or null notes fall under the general one.
          f.byCategory[category.startsWith(QLatin1String("tournament_prize|")) ? QStringLiteral("جوائز البطولات")
                       : category.isEmpty()                                    ? QStringLiteral("مصروفات عامة")
                                                                               : category] += std::abs(amount);
        }
        // Expenses are booked as money out here, before the on_account test below, and get an
        // effect of 0 further down, so none is counted twice. An expense of 250 in cash adds 250
        // to cashOut and -250 to the cash balance.
        f.cashOut += std::abs(amount);
        f.byMethod[method] -= std::abs(amount);
      }
      // A row on account moves no money. Its revenue and tax have already been counted above.
      if (method == QLatin1String("on_account")) continue;
      const int64_t effect = type == QLatin1String("return") || type == QLatin1String("package_refund") ? -std::abs(amount)
                             : (type == QLatin1String("sale") || type == QLatin1String("debt_collection") ||
                                type == QLatin1String("package_sale"))
                                 ? amount
                                 : 0;
      if (effect == 0) continue;
      // A mixed row without live parts cannot be split, so its whole effect goes under the method
      // "mixed".
      if (method != QLatin1String("mixed") || r.at(7).isNull()) {
        move(method, effect);
        continue;
      }
      // The parts arrive as text such as "cash:500,card:300". With an effect of 800 this moves 500
      // and 300; with -800 it moves -500 and -300, because the shares are read without sign and
      // take the sign of the row.
      for (const QString& part : r.at(7).toText().split(QLatin1Char(','))) {
        const qsizetype colon = part.lastIndexOf(QLatin1Char(':'));
        const int64_t share = std::abs(part.mid(colon + 1).toLongLong());
        move(part.left(colon), effect < 0 ? -share : share);
      }
    }
    // Sessions with their settlements' tax, and the money their settlements moved by method.
    const char* ended = " +s.status = 'completed' AND s.is_deleted = 0 AND julianday(s.end_time) BETWEEN julianday(?) AND julianday(?)";
    // The left join keeps sessions that have no settlement, with tax 0. Grouping by session reads
    // total_cost once even when several settlements join to it.
    const auto sessions = d.select(
        std::string("SELECT s.total_cost, COALESCE(SUM(x.tax), 0) FROM sessions s LEFT JOIN transactions x"
                    " ON x.session_id = s.id AND +x.type = 'session_settlement' AND x.is_deleted = 0 WHERE") + ended +
            " GROUP BY s.id",
        window);
    for (const SqlRow& r : sessions) {
      const int64_t net = r.at(0).toInt() - r.at(1).toInt();
      f.sessions += net;
      f.bySource[QStringLiteral("sessions")] += net;
      f.taxCollected += r.at(1).toInt();
    }
    // The session's end selects the rows here, not the settlement's date. Tenders join only to
    // mixed settlements; where there are none, COALESCE falls back to the settlement's own method
    // and full amount. In SQLite, CROSS JOIN also fixes the loop order, so the sessions are walked
    // first and their transactions looked up.
    const auto settled = d.select(
        std::string("SELECT COALESCE(p.method, x.payment_method), SUM(CASE WHEN p.method IS NULL THEN x.amount"
                    " WHEN x.amount < 0 THEN -abs(p.amount) ELSE abs(p.amount) END) AS share FROM sessions s"
                    " CROSS JOIN transactions x ON x.session_id = s.id LEFT JOIN transaction_tenders p"
                    " ON x.payment_method = 'mixed' AND p.transaction_id = x.id AND p.is_deleted = 0"
                    " WHERE +x.type = 'session_settlement' AND x.is_deleted = 0 AND x.payment_method != 'on_account'"
                    " AND x.amount != 0 AND") + ended + " GROUP BY 1",
        window);
    // Each method arrives as one net sum: settlements of 1000 and -200 in cash add 800 to cashIn
    // and nothing to cashOut.
    for (const SqlRow& r : settled) move(r.at(0).toText(), r.at(1).toInt());
    // Cost of goods: the lines of the year's sales and returns and the lines charged to its
    // sessions, each with how its cost is known; one unknown line makes the cost unknown, as in
    // the report (which prints it as -1 here).
    const char* kind =
        "CASE WHEN i.total_cost_snapshot IS NULL THEN 0 WHEN i.cost_basis = 'product_cost_at_consumption' THEN 1 "
        "WHEN i.cost_basis = 'moving_weighted_average_verified' THEN 2 "
        "WHEN i.cost_basis IN ('moving_weighted_average_estimated', 'moving_weighted_average') THEN 3 ELSE 0 END";
    // Three selects share the columns sold, cost, kind and counted. Returns and tournament fees
    // are not sold, so they add no cost; null notes would make the test null, hence the COALESCE
    // to 1. The number 21 is the length of the prefix and must change with it. Lines of sales and
    // returns without a product stay in with counted 0, while the session selects drop such lines.
    // UNION ALL is needed because two equal lines are still two lines.
    const std::string lines =
        std::string("SELECT t.type = 'sale' AND COALESCE(substr(t.notes, 1, 21) != 'tournament_entry_fee|', 1) AS sold,"
                    " i.total_cost_snapshot AS cost, ") + kind +
        " AS kind, p.id IS NOT NULL AS counted FROM transactions t CROSS JOIN transaction_items i ON i.transaction_id = t.id"
        " LEFT JOIN products p ON p.id = i.product_id WHERE +t.type IN ('sale', 'return') AND t.is_deleted = 0"
        " AND julianday(t.created_at) BETWEEN julianday(?) AND julianday(?)"
        " UNION ALL SELECT 1, i.total_cost_snapshot, " + kind + ", 1 FROM sessions s CROSS JOIN transactions t"
        " ON t.session_id = s.id CROSS JOIN transaction_items i ON i.transaction_id = t.id CROSS JOIN products p"
        " ON p.id = i.product_id WHERE +t.type = 'session_charge' AND t.is_deleted = 0 AND" + ended +
        " UNION ALL SELECT 1, i.total_cost_snapshot, " + kind + ", 1 FROM sessions s CROSS JOIN cafeteria_orders o"
        " ON o.session_id = s.id CROSS JOIN cafeteria_order_items i ON i.order_id = o.id CROSS JOIN products p"
        " ON p.id = i.product_id WHERE o.is_deleted = 0 AND o.status != 'cancelled' AND" + ended;
    // Each of the three selects has its own pair of placeholders, so the window is bound three
    // times, six values in all.
    SqlArgs three = window;
    three.insert(three.end(), window.begin(), window.end());
    three.insert(three.end(), window.begin(), window.end());
    const auto cost = d.selectOne(
        "SELECT COALESCE(SUM(CASE WHEN sold AND kind > 0 THEN cost ELSE 0 END), 0), COALESCE(SUM(sold AND kind = 0), 0),"
        " COALESCE(SUM(counted AND kind = 0), 0), COALESCE(SUM(counted AND kind = 1), 0),"
        " COALESCE(SUM(counted AND kind = 2), 0), COALESCE(SUM(counted AND kind = 3), 0) FROM (" + lines + ")",
        three);
    // Sold lines of 400 and 600 give 1000, and one more sold line of unknown cost turns the figure
    // into -1. An unknown line of a return does not, since it is not sold.
    f.cost = cost->at(1).toInt() > 0 ? -1 : cost->at(0).toInt();
    // The four line counts go by counted rather than sold, so lines of returns and tournament fees
    // are included when their product exists.
    f.unknownLines = cost->at(2).toInt();
    f.phaseALines = cost->at(3).toInt();
    f.verifiedLines = cost->at(4).toInt();
    f.estimatedLines = cost->at(5).toInt();
    // Stock counts: each movement checked against its valuation record; a movement that fails,
    // and a record of the year without its movement, is an integrity issue.
    const auto counted = d.selectOne(
        "SELECT COALESCE(SUM(CASE WHEN v = 1 THEN cogs ELSE 0 END), 0), COALESCE(SUM(CASE WHEN v = 2 THEN gain ELSE 0 END), 0),"
        " COALESCE(SUM(v = 0), 0) FROM (SELECT e.cogs_piastres AS cogs, e.value_after - e.value_before AS gain,"
        " CASE WHEN e.request_id IS NULL OR m.reference_id IS NOT e.request_id OR m.product_id IS NOT e.product_id"
        "  OR m.quantity_before IS NOT e.quantity_before OR m.quantity_after IS NOT e.quantity_after"
        "  OR m.quantity != e.quantity_after - e.quantity_before OR julianday(m.created_at) != julianday(e.created_at) THEN 0"
        "  WHEN m.reference_type = 'inventory_loss' AND e.operation = 'consume' AND m.quantity < 0"
        "   AND e.cogs_piastres = e.value_before - e.value_after THEN 1"
        "  WHEN m.reference_type = 'inventory_gain' AND e.operation = 'receive' AND m.quantity > 0"
        "   AND e.cogs_piastres = 0 AND e.value_after >= e.value_before THEN 2 ELSE 0 END AS v"
        " FROM inventory_movements m LEFT JOIN inventory_value_events e ON e.request_id = m.id"
        " WHERE m.reference_type IN ('inventory_loss', 'inventory_gain')"
        " AND julianday(m.created_at) BETWEEN julianday(?) AND julianday(?))",
        window);
    // Looks from the other side: a valuation event of the year whose request_id matches no
    // movement. An event with a null request_id matches nothing and is counted as well.
    const auto orphans = d.selectOne(
        "SELECT COUNT(*) FROM inventory_value_events e LEFT JOIN inventory_movements m ON m.id = e.request_id"
        " WHERE m.id IS NULL AND julianday(e.created_at) BETWEEN julianday(?) AND julianday(?)",
        window);
    // A count from 10 to 7 with the value going from 1000 to 700 needs a movement of -3 and a cost
    // of 300, and adds 300 to the losses. From 7 to 9 with 700 to 900 needs +2 and a cost of 0,
    // and adds 200 to the gains.
    f.losses = counted->at(0).toInt();
    f.gains = counted->at(1).toInt();
    f.stockIssues = counted->at(2).toInt() + orphans->at(0).toInt();
    // Stock value and payables.
    const auto stock = d.selectOne(
        "SELECT COALESCE(SUM(CASE WHEN inventory_valuation_status IN ('estimated_opening', 'verified')"
        " THEN inventory_value_total ELSE 0 END), 0), COALESCE(SUM(inventory_valuation_status = 'unknown' AND quantity > 0), 0),"
        " COALESCE(SUM(CASE WHEN inventory_valuation_status = 'unknown' AND quantity > 0 THEN quantity ELSE 0 END), 0)"
        " FROM products WHERE is_deleted = 0");
    // The stock figures have no date condition: they describe the products as they stand in the
    // file now, not at the end of the year. Products with unknown valuation add no value and are
    // counted only while some quantity is left.
    f.stockValue = stock->at(0).toInt();
    f.unknownProducts = stock->at(1).toInt();
    f.unknownQuantity = stock->at(2).toInt();
    // All receipts less all supplier payments, whatever their date: 5000 received and 3200 paid
    // leaves 1800.
    f.payables = d.selectOne("SELECT (SELECT COALESCE(SUM(total_cost_piastres), 0) FROM purchase_receipts) -"
                             " (SELECT COALESCE(SUM(amount_piastres), 0) FROM supplier_payments)")
                     ->at(0)
                     .toInt();
    return f;
  });
}

// Drops the order of the report's entries and sorts them by key, so that they compare with the
// maps filled by hand.
Amounts amountsOf(const OrderedAmounts& ordered) {
  Amounts out;
  for (const auto& [key, amount] : ordered.entries()) out[key] = amount;
  return out;
}

YearFigures reportedYear(AppDatabase& d) {
  // Built on the first call only. The comparison in main makes that call, so the construction
  // falls outside the timings.
  static const AccountingReportCalculator calculator;
  const ManagerialAccountingReport r = AccountingLocalDataSource(d, calculator).generateReport(kYearStart, kYearEnd);
  // An unknown cost of goods becomes -1, the same mark handWrittenYear uses, so that two unknown
  // costs compare as equal.
  return {r.salesRevenue, r.returns, r.sessionsRevenue, r.expenses, r.cashIn, r.cashOut, r.costOfGoods.value_or(-1),
          r.taxCollected, r.taxReturned, r.discounts, r.inventoryGains, r.inventoryLosses,
          r.inventoryGainLossIntegrityIssueCount, r.unknownCostLineCount, r.phaseACostLineCount, r.verifiedCostLineCount,
          r.estimatedCostLineCount, r.inventoryValue, r.unknownInventoryProductCount, r.unknownInventoryQuantity,
          r.supplierPayables, amountsOf(r.revenueBySource), amountsOf(r.expensesByCategory),
          amountsOf(r.cashFlowByPaymentMethod)};
}

// Prints the numbers in one fixed order and then the three maps in brackets, so the report's line
// and the hand-written line can be compared position by position.
QString yearText(const YearFigures& y) {
  QStringList out;
  for (const int64_t v : {y.sales, y.returns, y.sessions, y.expenses, y.cashIn, y.cashOut, y.cost, y.taxCollected,
                          y.taxReturned, y.discounts, y.gains, y.losses, y.stockIssues, y.unknownLines, y.phaseALines,
                          y.verifiedLines, y.estimatedLines, y.stockValue, y.unknownProducts, y.unknownQuantity, y.payables}) {
    out << QString::number(v);
  }
  for (const Amounts* amounts : {&y.bySource, &y.byCategory, &y.byMethod}) {
    QStringList entries;
    for (const auto& [key, amount] : *amounts) entries << key + QLatin1Char('=') + QString::number(amount);
    out << QLatin1Char('[') + entries.join(QLatin1Char(' ')) + QLatin1Char(']');
  }
  return out.join(QLatin1Char(' '));
}

template <class F>
double secondsOf(AppDatabase& db, F work) {
  // A steady clock cannot jump when the system time is set. Waiting for the future before the
  // second reading makes the time cover the whole request, the trip to the worker and back
  // included.
  const auto started = std::chrono::steady_clock::now();
  db.run([work](AppDatabase& d) { (void)work(d); }).waitForFinished();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  // The sizes must stay in rising order: the growth lines below divide the second time by the
  // first and name both row counts in fixed text.
  std::vector<int64_t> sizes = {100000, 1000000};
  // With the variable set, only that one size runs and the growth lines are left out.
  if (const char* only = std::getenv("LEDGER_BENCH_ROWS")) sizes = {std::atoll(only)};
  std::map<int64_t, std::shared_ptr<AppDatabase>> files;
  for (const int64_t rows : sizes) {
    auto db = generatedFile(rows);
    files[rows] = db;
    // Each result is waited for before the next request starts. A mismatch is only marked in the
    // printed line; the run goes on.
    const Totals a = db->run(projectedMonth).result(), b = db->run(handWrittenMonth).result();
    std::printf("%lld rows, month totals: projection %lld/%lld/%lld/%lld [%s], hand-written %lld/%lld/%lld/%lld [%s]%s\n",
                static_cast<long long>(rows), (long long)a.revenue, (long long)a.received, (long long)a.drawer,
                (long long)a.debt, qPrintable(methodsText(a)), (long long)b.revenue, (long long)b.received,
                (long long)b.drawer, (long long)b.debt, qPrintable(methodsText(b)), a == b ? "" : " (DIFFERENT)");
    const YearFigures y = db->run(reportedYear).result(), h = db->run(handWrittenYear).result();
    std::printf("%lld rows, year: report %s\n%lld rows, year: hand-written %s%s\n", static_cast<long long>(rows),
                qPrintable(yearText(y)), static_cast<long long>(rows), qPrintable(yearText(h)), y == h ? "" : " (DIFFERENT)");
    const std::string size = std::to_string(rows);
    // Both sides use the same open file and only read it, so neither changes what the other finds.
    // The lambdas hold the database by shared pointer and keep it alive until they run.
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
      // Only the first letter of the name chooses the work, so a new name in the list needs a
      // branch of its own here.
      t[i] = which[0] == 'p' ? secondsOf(db, projectedMonth) : secondsOf(db, reportedYear);
    }
    // Times of 0.020 s and 0.210 s print x10.5. The rows grow tenfold, so about x10 means time in
    // proportion to the file.
    std::printf("%s: %.3f s at 100,000 rows, %.3f s at 1,000,000 rows (x%.1f)\n", which, t[0], t[1], t[1] / t[0]);
  }
  // Empties the C output buffer first, so these lines come before the table even if that is
  // written through another stream.
  std::fflush(stdout);
  return runRatioBenchmarks(argc, argv);
}
