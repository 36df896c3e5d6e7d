/*
 * Builds a period's profit summary by reading the database and adding up amounts in checked 64-bit
 * arithmetic. The entry point is between(), which sums the counter rows first and then fills in
 * sessions and packages, consumption costs and stock results as the requested parts say. The
 * derived figures build on one another: net profit takes gross profit, which takes net revenue,
 * and a missing cost makes both profits absent instead of too high. Returns, corrections, costs,
 * losses and expenses are held as amounts to subtract, so their sign is applied only in these
 * formulas.
 */
#include "core/database/ledgers/revenue_ledger.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/database/ledgers/inventory_gain_loss_reader.h"
#include "core/database/ledgers/itemless_return_cost.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/money_semantics.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/utils/money.h"


namespace orvanta {
namespace {
int64_t add(int64_t a, int64_t b, const char* what) { return checkedAddSignedInt64(a, b, QLatin1String(what)); }
int64_t abs64(int64_t v) { return checkedAbsSignedInt64(v, QStringLiteral("ledger amount")); }
}  // namespace

// Returns and session corrections are kept apart in the summary but both lower revenue: counter
// 1000, sessions 500 and packages 100 with returns 80 and corrections 20 give 1500.
int64_t LedgerSummary::netRevenue() const {
  const int64_t earned = add(add(counterRevenue, sessionRevenue, "net revenue"), packageRevenue, "net revenue");
  return checkedSubtractSignedInt64(checkedSubtractSignedInt64(earned, returns, QStringLiteral("net revenue")),
                                    sessionCorrections, QStringLiteral("net revenue"));
}

// Returned cost is added back because the cost of goods still includes the items that were later
// returned. Net revenue 1500, cost of goods 600 and returned cost 50 give 950. A cost of 0 is a
// known cost and passes the test; only an absent one stops the result.
std::optional<int64_t> LedgerSummary::grossProfit() const {
  if (!costOfGoods || !returnedCost) return std::nullopt;
  return add(checkedSubtractSignedInt64(netRevenue(), *costOfGoods, QStringLiteral("gross profit")), *returnedCost,
             "gross profit");
}

// Gains, losses and expenses have no absent state. If between() ran without the stock part, they
// count as 0 here and the result silently leaves stock results out.
std::optional<int64_t> LedgerSummary::netProfit() const {
  const auto gross = grossProfit();
  if (!gross) return std::nullopt;
  const int64_t withStock = checkedSubtractSignedInt64(add(*gross, inventoryGains, "net profit"), inventoryLosses,
                                                       QStringLiteral("net profit"));
  return checkedSubtractSignedInt64(withStock, operatingExpenses, QStringLiteral("net profit"));
}

std::vector<SessionModel> RevenueLedger::recognizedSessions(const DateTime& start, const DateTime& end,
                                                            const std::optional<std::vector<QString>>& customerIds) const {
  const SqlCondition ended = instantBetween("end_time", start, end);
  // The unary + keeps the status index out: the window's instant index picks the few rows.
  std::string clause = "WHERE +status = 'completed' AND is_deleted = 0 AND " + ended.sql;
  SqlArgs args = ended.args;
  if (customerIds) {
    // An empty customer list means no customer matches, so nothing is returned; only an absent
    // list means all customers.
    if (customerIds->empty()) return {};
    clause += " AND customer_id";
    clause += ledger::kInIdSet;
    // Appended after the period's arguments because its condition also comes last in the clause.
    args.push_back(ledger::idSet(*customerIds));
  }
  return db_.sessions().list(clause, args);
}

QHash<QString, int64_t> RevenueLedger::settlementTaxBySession(const std::vector<QString>& sessionIds) const {
  QHash<QString, int64_t> taxes;
  if (sessionIds.empty()) return taxes;
  std::string sql = "SELECT session_id, tax FROM transactions WHERE +type = 'session_settlement' AND is_deleted = 0 "
                    "AND session_id";
  sql += ledger::kInIdSet;
  const auto rows = db_.select(sql, {ledger::idSet(sessionIds)});
  for (const SqlRow& r : rows) {
    // The first row of a session creates its entry at 0, and further settlement rows of that
    // session add to it. A session without settlement rows has no entry.
    int64_t& tax = taxes[r.at(0).toText()];
    tax = add(tax, r.at(1).toInt(), "settlement tax");
  }
  return taxes;
}

int64_t RevenueLedger::packageRevenueBetween(const DateTime& start, const DateTime& end) const {
  const SqlCondition created = instantBetween("created_at", start, end);
  const auto rows = db_.select("SELECT value FROM package_entries WHERE kind != 'refund' AND " + created.sql, created.args);
  // The wide sum cannot overflow while the rows are added, so only the final total has to fit in
  // 64 bits.
  __int128 sum = 0;
  for (const SqlRow& r : rows) sum += r.at(0).toInt();
  return checkedSignedInt64(sum, QStringLiteral("package revenue"));
}

namespace {

// The period's counter rows summed in SQL by what decides their effects: type, the sign of the
// amount, whether the tax exceeds the amount, whether a return corrects a settlement, an
// expense's notes and a sale's method. Within one group every row nets the same way, so
// MoneySemantics applied to the group's summed magnitudes gives the sum of the rows' effects.
// Groups come in the order of their first row's instant, which orders the keyed maps.
void sumCounterRows(AppDatabase& db, const DateTime& start, const DateTime& end, LedgerSummary& s) {
  const SqlCondition created = instantBetween("created_at", start, end);
  // The correction-key arguments go first because their condition stands in the select list, ahead
  // of the period's condition in WHERE.
  SqlArgs args = ledger::settlementCorrectionKeyArgs();
  args.insert(args.end(), created.args.begin(), created.args.end());
  // Result columns are read by position from 0 below, while GROUP BY and ORDER BY count from 1, so
  // ORDER BY 10 is the MIN(julianday) column. Adding or moving a column means changing both. The
  // third column is never read; it exists only to split the groups. COALESCE turns a NULL
  // correction test into 0, which makes the row a plain return.
  const auto groups = db.select(
      std::string("SELECT type, amount < 0, abs(amount) >= abs(tax), COALESCE(type = 'return' AND ") +
          ledger::settlementCorrectionKeySql("idempotency_key") +
          ", 0), CASE WHEN type = 'expense' THEN notes END, CASE WHEN type = 'sale' THEN payment_method END, "
          "COUNT(*), SUM(abs(amount)), SUM(abs(tax)), MIN(julianday(created_at)) FROM transactions "
          "WHERE is_deleted = 0 AND +type IN ('sale', 'return', 'expense') AND " +
          created.sql + " GROUP BY 1, 2, 3, 4, 5, 6 ORDER BY 10",
      args);
  for (const SqlRow& g : groups) {
    const QString type = g.at(0).toText();
    const int64_t magnitude = g.at(7).toInt();
    // The group was summed as magnitudes, so the sign is put back before netting: amounts of -100
    // and -50 with taxes 10 and 5 are passed as -150 and 15.
    const int64_t net = MoneySemantics::netOfTax(g.at(1).toInt() != 0 ? -magnitude : magnitude, g.at(8).toInt());
    if (type == TransactionType::sale) {
      s.counterRevenue = add(s.counterRevenue, net, "counter revenue");
      s.saleCount = add(s.saleCount, g.at(6).toInt(), "sale count");
      int64_t& byMethod = s.saleCountByPaymentMethod[g.at(5).toText()];
      byMethod = add(byMethod, g.at(6).toInt(), "sales by method");
    } else if (type == TransactionType::returnType) {
      // A return goes to exactly one of the two sums, since netRevenue() subtracts both.
      int64_t& target = g.at(3).toInt() != 0 ? s.sessionCorrections : s.returns;
      target = add(target, abs64(net), "returns");
    } else {
      const std::optional<QString> notes = ledger::optionalText(g.at(4));
      // A skipped expense enters neither the categories nor the total, so the categories always
      // add up to operatingExpenses.
      if (!MoneySemantics::isOperatingExpense(type, notes)) continue;
      const QString trimmed = notes ? notes->trimmed() : QString();
      // Trimming can bring several SQL groups under one key: "rent" and " rent " share an entry.
      // Missing or blank notes fall under the general label. The full magnitude is added, with no
      // tax taken off.
      int64_t& entry = s.expensesByCategory[trimmed.isEmpty() ? QStringLiteral("مصروفات عامة") : trimmed];
      entry = add(entry, magnitude, "expenses by category");
      s.operatingExpenses = add(s.operatingExpenses, magnitude, "operating expenses");
    }
  }
}

// Recognized sessions: their total costs less the tax of their settlement rows.
int64_t sessionRevenueOf(AppDatabase& db, const DateTime& start, const DateTime& end) {
  const SqlCondition ended = instantBetween("s.end_time", start, end);
  const std::string recognized = "+s.status = 'completed' AND s.is_deleted = 0 AND " + ended.sql;
  // Cost and tax are summed in separate queries because joining would repeat a session's cost for
  // each settlement row: a session costing 500 with two rows would count as 1000. Without GROUP BY
  // each query yields one row even when nothing matches, and COALESCE makes it 0.
  const auto cost = db.selectOne("SELECT COALESCE(SUM(s.total_cost), 0) FROM sessions s WHERE " + recognized, ended.args);
  // In SQLite, CROSS JOIN fixes the join order, so the sessions of the period are found first and
  // their transactions looked up after.
  const auto tax = db.selectOne(
      "SELECT COALESCE(SUM(x.tax), 0) FROM sessions s CROSS JOIN transactions x ON x.session_id = s.id "
      "WHERE +x.type = 'session_settlement' AND x.is_deleted = 0 AND " + recognized,
      ended.args);
  return checkedSubtractSignedInt64(cost->at(0).toInt(), tax->at(0).toInt(), QStringLiteral("session revenue"));
}

// Whether every return of the period without item lines has a known cost elsewhere.
bool itemlessReturnsCostKnown(AppDatabase& db, const DateTime& start, const DateTime& end) {
  const SqlCondition created = instantBetween("created_at", start, end);
  const std::vector<TransactionModel> itemless = db.transactions().list(
      "WHERE is_deleted = 0 AND +type = 'return' AND " + created.sql +
          " AND NOT EXISTS (SELECT 1 FROM transaction_items i WHERE i.transaction_id = transactions.id)",
      created.args);
  if (itemless.empty()) return true;
  const auto costs = itemlessReturnCosts(db, itemless);
  for (const TransactionModel& t : itemless) {
    // An id missing from the result gives a default value, which also counts as unknown. One such
    // return is enough to decide the answer.
    if (!costs.value(t.id)) return false;
  }
  return true;
}

}  // namespace

LedgerSummary RevenueLedger::between(const DateTime& start, const DateTime& end, LedgerParts parts) const {
  LedgerSummary s;
  sumCounterRows(db_, start, end, s);
  if (parts.sessions) {
    s.sessionRevenue = sessionRevenueOf(db_, start, end);
    s.packageRevenue = packageRevenueBetween(start, end);
  }
  if (parts.consumption) {
    const ProductConsumptionQueries queries(db_);
    std::vector<ProductConsumptionTotal> totals;
    if (parts.byProduct) {
      s.consumptionByProduct = queries.totalsByProductBetween(start, end);
    } else {
      totals.push_back(queries.totalBetween(start, end));
    }
    // Both start as a known 0, so a period without lines has known costs. One unknown line makes
    // its side absent for good: products with costs 300, unknown and 200 end as absent, not 500.
    // The two sides are independent.
    std::optional<int64_t> cost = 0, returned = 0;
    for (const ProductConsumptionTotal& p : parts.byProduct ? s.consumptionByProduct : totals) {
      s.unknownCostLines = add(add(s.unknownCostLines, p.unknownCostLines, "unknown cost lines"),
                               p.unknownReturnedCostLines, "unknown cost lines");
      s.knownCostLines.phaseAEstimateCount += p.knownCostLines.phaseAEstimateCount;
      s.knownCostLines.verifiedCount += p.knownCostLines.verifiedCount;
      s.knownCostLines.estimatedCount += p.knownCostLines.estimatedCount;
      if (p.unknownCostLines > 0) cost.reset();
      if (cost) cost = add(*cost, p.knownCost, "cost of goods");
      if (p.unknownReturnedCostLines > 0) returned.reset();
      if (returned) returned = add(*returned, p.returnedKnownCost, "returned cost of goods");
    }
    if (parts.costOfGoods) {
      // Returns with lines are in the consumption lines; the others need their cost found elsewhere.
      if (returned && !itemlessReturnsCostKnown(db_, start, end)) returned.reset();
      s.costOfGoods = cost;
      s.returnedCost = returned;
    }
  }
  if (parts.stock) {
    const InventoryGainLossSummary gainLoss = InventoryGainLossReader(db_).between(start, end);
    s.inventoryGains = gainLoss.inventoryGains;
    s.inventoryLosses = gainLoss.inventoryLosses;
    s.integrityIssueCount = gainLoss.integrityIssueCount;
  }
  return s;
}

}  // namespace orvanta
