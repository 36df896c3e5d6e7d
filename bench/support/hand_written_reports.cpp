/*
 * Reads a period's takings, costs and expenses from the SQLite tables and adds them up as a profit
 * and loss. handWrittenPeriod makes the two bounds the queries bind, and periodLines with
 * threeTimes supplies the item lines behind the cost figures. handWrittenProfitLoss runs its reads
 * in one transaction, starting with counterTotals, and then combines them into ProfitFigures.
 */
#include "support/hand_written_reports.h"

namespace orvanta {

namespace {

// The lengths 20 and 23 are those of the two prefixes and must change with them. A row with no
// idempotency_key gives NULL here, neither true nor false, which is why counterTotals wraps it in
// COALESCE.
constexpr const char* kCorrection =
    "(substr(idempotency_key, 1, 20) = 'settlement-reversal:' OR substr(idempotency_key, 1, 23) = "
    "'settlement-credit-note:')";
// Grades a line's cost from 0 (unknown) to 3 (estimated). A missing cost is tested first, so a
// known basis can't lift it above 0; a NULL or unlisted basis falls to ELSE 0. The text needs the
// item table under the alias i.
constexpr const char* kKind =
    "CASE WHEN i.total_cost_snapshot IS NULL THEN 0 WHEN i.cost_basis = 'product_cost_at_consumption' THEN 1 "
    "WHEN i.cost_basis = 'moving_weighted_average_verified' THEN 2 "
    "WHEN i.cost_basis IN ('moving_weighted_average_estimated', 'moving_weighted_average') THEN 3 ELSE 0 END";

}  // namespace

SqlArgs handWrittenPeriod(const DateTime& first, const DateTime& last) {
  const DateTime::Fields f = first.toLocal().fields();
  const DateTime::Fields l = last.toLocal().fields();
  return {SqlValue(DateTime::local(f.year, f.month, f.day)), SqlValue(DateTime::local(l.year, l.month, l.day, 23, 59, 59, 999))};
}

// The period's consumption lines: counter sales and returns, tab charges and cafeteria items of the
// sessions that ended in it.
std::string periodLines() {
  const std::string kind = kKind;
  // In SQLite, CROSS JOIN holds the tables to the written order and a unary + keeps an index from
  // serving that column's test, so dropping either can change the query plan. The branches must
  // keep the same column order, since the first SELECT names the columns.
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

// Fills the six positional placeholders of periodLines: {a, b} becomes {a, b, a, b, a, b}. It
// inserts from args, since a vector can't take a range of its own elements.
SqlArgs threeTimes(const SqlArgs& args) {
  SqlArgs out = args;
  out.insert(out.end(), args.begin(), args.end());
  out.insert(out.end(), args.begin(), args.end());
  return out;
}

// Takes tax off by size and puts the sign back: a sale of 11400 with tax 1400 counts 10000, one of
// -11400 counts -10000. Returns and corrections are positive sums split by kCorrection, so a
// return falls in just one. Supplier payments and stock purchases are left out of the expenses,
// while an expense with NULL notes counts.
CounterTotals counterTotals(AppDatabase& d, const SqlArgs& period) {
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
      period);
  return {r->at(0).toInt(), r->at(1).toInt(), r->at(2).toInt(), r->at(3).toInt(), r->at(4).toInt()};
}

// The reads share one transaction, so they see the same state of the file. The selects with no
// stored result feed no figure; they read the rows the report reads.
ProfitFigures handWrittenProfitLoss(AppDatabase& d, const SqlArgs& period) {
  return d.transaction([&] {
    const CounterTotals c = counterTotals(d, period);
    d.select(
        "SELECT notes, SUM(abs(amount)) FROM transactions WHERE is_deleted = 0 AND +type = 'expense' "
        "AND julianday(created_at) BETWEEN julianday(?) AND julianday(?) GROUP BY notes",
        period);
    // total_cost includes tax, so the settlements' tax comes off: 4560 due with 560 tax adds 4000.
    const auto sessions = d.selectOne(
        "SELECT COALESCE(SUM(s.total_cost), 0) - COALESCE((SELECT SUM(x.tax) FROM sessions s2 CROSS JOIN transactions "
        "x "
        "ON x.session_id = s2.id WHERE +x.type = 'session_settlement' AND x.is_deleted = 0 AND +s2.status = "
        "'completed' "
        "AND s2.is_deleted = 0 AND julianday(s2.end_time) BETWEEN julianday(?1) AND julianday(?2)), 0) FROM sessions s "
        "WHERE +s.status = 'completed' AND s.is_deleted = 0 AND julianday(s.end_time) BETWEEN julianday(?1) AND "
        "julianday(?2)",
        period);
    const auto packages = d.selectOne(
        "SELECT COALESCE(SUM(value), 0) FROM package_entries WHERE kind != 'refund' "
        "AND julianday(created_at) BETWEEN julianday(?) AND julianday(?)",
        period);
    const auto cost = d.selectOne(
        "SELECT COALESCE(SUM(CASE WHEN NOT returned AND kind > 0 THEN cost END), 0), "
        "COALESCE(SUM(CASE WHEN returned AND kind > 0 THEN abs(cost) END), 0), COALESCE(SUM(kind = 0), 0), "
        "COALESCE(SUM(kind = 1), 0), COALESCE(SUM(kind = 2), 0), COALESCE(SUM(kind = 3), 0) FROM (" +
            periodLines() + ")",
        threeTimes(period));
    d.select(
        "SELECT id FROM transactions WHERE is_deleted = 0 AND +type = 'return' AND julianday(created_at) BETWEEN "
        "julianday(?) AND julianday(?) AND NOT EXISTS (SELECT 1 FROM transaction_items i WHERE i.transaction_id = "
        "transactions.id)",
        period);
    d.select(
        "SELECT m.id, m.quantity, e.request_id, e.value_before, e.value_after, e.cogs_piastres FROM "
        "inventory_movements m LEFT JOIN inventory_value_events e ON e.request_id = m.id WHERE m.reference_type IN "
        "('inventory_loss', 'inventory_gain') AND julianday(m.created_at) BETWEEN julianday(?) AND julianday(?)",
        period);
    const auto orphans = d.selectOne(
        "SELECT COUNT(*) FROM inventory_value_events e LEFT JOIN inventory_movements m ON m.id = e.request_id "
        "WHERE m.id IS NULL AND julianday(e.created_at) BETWEEN julianday(?) AND julianday(?)",
        period);
    const auto cafeteria = d.selectOne(
        "SELECT (SELECT COALESCE(SUM(total), 0) FROM cafeteria_orders WHERE is_deleted = 0 AND +session_id IS NULL "
        "AND status = 'completed' AND julianday(completed_at) BETWEEN julianday(?1) AND julianday(?2)) + "
        "(SELECT COALESCE(SUM(o.total), 0) FROM sessions s CROSS JOIN cafeteria_orders o ON o.session_id = s.id "
        "WHERE o.is_deleted = 0 AND o.status != 'cancelled' AND +s.status = 'completed' AND s.is_deleted = 0 "
        "AND julianday(s.end_time) BETWEEN julianday(?1) AND julianday(?2))",
        period);
    ProfitFigures f;
    // Corrections are returns written against settlements, so they lower the sessions' income and
    // not the counter sales.
    f.sessions = sessions->at(0).toInt() - c.corrections;
    f.sales = c.sales - c.returns;
    f.revenue = f.sessions + f.sales + packages->at(0).toInt();
    f.cafeteria = cafeteria->at(0).toInt();
    f.expenses = c.expenses;
    f.unknownLines = cost->at(2).toInt();
    f.integrityIssues = orphans->at(0).toInt();
    // One line of unknown cost makes the whole cost unknown, given as -1; otherwise it is the cost
    // of lines sold less that of lines returned.
    f.cost = f.unknownLines > 0 ? -1 : cost->at(0).toInt() - cost->at(1).toInt();
    return f;
  });
}

}  // namespace orvanta
