#include "core/database/ledgers/product_consumption_queries.h"

#include "core/costing/cost_basis.h"
#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/database/daos/dao_support.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/utils/money.h"

namespace orvanta {
namespace {

// The unary + keeps the status index out of plans that start from a window or an id list.
constexpr const char* kSettled = "+s.status = 'completed' AND s.is_deleted = 0";

// Every line query starts from the rows that pick the period or the sessions (by the instant
// index, or by the session index) and reaches their lines by the parent's index; CROSS JOIN
// fixes that order.
// The product, quantity, net total and cost columns that both line queries select first.
ProductConsumptionLine lineOf(const SqlRow& row) {
  ProductConsumptionLine line;
  line.productId = row.at(0).toText();
  line.productName = row.at(1).toText();
  line.categoryId = row.at(2).toText();
  line.quantity = row.at(3).toInt();
  line.netTotal = row.at(4).toInt();
  line.totalCostSnapshot = ledger::optionalInt(row.at(5));
  line.costBasis = ledger::optionalText(row.at(6));
  return line;
}

// Lines of counter rows picked by `condition` over t, and of tab charges of settled sessions.
std::vector<ProductConsumptionLine> transactionLines(AppDatabase& db, const std::string& condition, const SqlArgs& args) {
  const std::string from =
      "FROM transactions t CROSS JOIN transaction_items i ON i.transaction_id = t.id "
      "LEFT JOIN sessions s ON s.id = t.session_id ";
  const std::string sql =
      "SELECT p.id, p.name, p.category_id, i.quantity, i.total - i.discount, i.total_cost_snapshot, i.cost_basis, "
      "t.type, t.session_id " + from + "CROSS JOIN products p ON p.id = i.product_id WHERE " +
      condition +
      " AND t.is_deleted = 0 AND (+t.type IN ('sale', 'return') OR (+t.type = 'session_charge' AND " + kSettled + "))";
  std::vector<ProductConsumptionLine> lines;
  for (const SqlRow& row : db.select(sql, args)) {
    ProductConsumptionLine line = lineOf(row);
    const QString type = row.at(7).toText();
    line.source = type == QLatin1String("session_charge") ? ProductConsumptionSource::sessionTab
                  : type == QLatin1String("return")       ? ProductConsumptionSource::counterReturn
                                                          : ProductConsumptionSource::counterSale;
    if (line.source == ProductConsumptionSource::sessionTab) line.sessionId = ledger::optionalText(row.at(8));
    lines.push_back(std::move(line));
  }
  return lines;
}

std::vector<ProductConsumptionLine> sessionCafeteriaLines(AppDatabase& db, const std::string& condition,
                                                          const SqlArgs& args) {
  const std::string sql =
      "SELECT p.id, p.name, p.category_id, i.quantity, i.total, i.total_cost_snapshot, i.cost_basis, o.session_id "
      "FROM sessions s CROSS JOIN cafeteria_orders o ON o.session_id = s.id CROSS JOIN cafeteria_order_items i "
      "ON i.order_id = o.id CROSS JOIN products p ON p.id = i.product_id WHERE " +
      condition + " AND o.is_deleted = 0 AND NOT (o.status = 'cancelled') AND " + kSettled;
  std::vector<ProductConsumptionLine> lines;
  for (const SqlRow& row : db.select(sql, args)) {
    ProductConsumptionLine line = lineOf(row);
    line.source = ProductConsumptionSource::sessionCafeteria;
    line.sessionId = ledger::optionalText(row.at(7));
    lines.push_back(std::move(line));
  }
  return lines;
}

// The period's consumption lines as one statement of three parts: counter lines of the rows
// created in the period, then the tab charges and the cafeteria items of the sessions settled in
// it, each part reaching its lines by the parent's index. Columns: product id, name, category,
// quantity, net total, cost snapshot, cost basis, source (0 counter sale, 1 counter return, 2 tab,
// 3 cafeteria), session id, cost kind (kItemLineCostKindSql).
SqlCondition periodLines(const DateTime& start, const DateTime& end) {
  const SqlCondition created = instantBetween("t.created_at", start, end);
  const SqlCondition ended = instantBetween("s.end_time", start, end);
  const std::string kind = ledger::kItemLineCostKindSql;
  SqlCondition lines;
  lines.sql =
      "SELECT p.id AS product_id, p.name AS product_name, p.category_id AS category_id, i.quantity AS quantity, "
      "i.total - i.discount AS net_total, i.total_cost_snapshot AS cost, i.cost_basis AS basis, "
      "CASE WHEN t.type = 'return' THEN 1 ELSE 0 END AS source, NULL AS session_id, " + kind + " AS kind "
      "FROM transactions t CROSS JOIN transaction_items i ON i.transaction_id = t.id "
      "CROSS JOIN products p ON p.id = i.product_id "
      "WHERE +t.type IN ('sale', 'return') AND t.is_deleted = 0 AND " + created.sql +
      " UNION ALL SELECT p.id, p.name, p.category_id, i.quantity, i.total - i.discount, i.total_cost_snapshot, "
      "i.cost_basis, 2, t.session_id, " + kind +
      " FROM sessions s CROSS JOIN transactions t ON t.session_id = s.id "
      "CROSS JOIN transaction_items i ON i.transaction_id = t.id CROSS JOIN products p ON p.id = i.product_id "
      "WHERE +t.type = 'session_charge' AND t.is_deleted = 0 AND " + kSettled + " AND " + ended.sql +
      " UNION ALL SELECT p.id, p.name, p.category_id, i.quantity, i.total, i.total_cost_snapshot, i.cost_basis, 3, "
      "o.session_id, " + kind +
      " FROM sessions s CROSS JOIN cafeteria_orders o ON o.session_id = s.id CROSS JOIN cafeteria_order_items i "
      "ON i.order_id = o.id CROSS JOIN products p ON p.id = i.product_id "
      "WHERE o.is_deleted = 0 AND NOT (o.status = 'cancelled') AND " + kSettled + " AND " + ended.sql;
  lines.args = created.args;
  lines.args.insert(lines.args.end(), ended.args.begin(), ended.args.end());
  lines.args.insert(lines.args.end(), ended.args.begin(), ended.args.end());
  return lines;
}

void append(std::vector<ProductConsumptionLine>& to, std::vector<ProductConsumptionLine> from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

// The sums over period lines (periodLines' columns): quantity, net total, the known cost and the
// unknown-cost lines apart from counter returns, the same of counter returns (as magnitudes), and
// the lines of each known cost kind. An empty set sums to nothing (NULL), read as 0.
constexpr const char* kLineSums =
    "SUM(quantity), SUM(net_total), SUM(CASE WHEN source != 1 AND kind > 0 THEN cost ELSE 0 END), "
    "SUM(source != 1 AND kind = 0), SUM(CASE WHEN source = 1 AND kind > 0 THEN abs(cost) ELSE 0 END), "
    "SUM(source = 1 AND kind = 0), SUM(kind = 1), SUM(kind = 2), SUM(kind = 3)";

void readLineSums(const SqlRow& r, int first, ProductConsumptionTotal& t) {
  const auto at = [&](int i) { return r.at(first + i).isNull() ? int64_t{0} : r.at(first + i).toInt(); };
  t.quantity = at(0);
  t.netTotal = at(1);
  t.knownCost = at(2);
  t.unknownCostLines = at(3);
  t.returnedKnownCost = at(4);
  t.unknownReturnedCostLines = at(5);
  t.knownCostLines.phaseAEstimateCount = at(6);
  t.knownCostLines.verifiedCount = at(7);
  t.knownCostLines.estimatedCount = at(8);
}

}  // namespace

std::optional<int64_t> ProductConsumptionLine::cost() const {
  if (!CostBasis::parse(totalCostSnapshot, costBasis).hasKnownCost()) return std::nullopt;
  return totalCostSnapshot;
}

std::vector<ProductConsumptionLine> ProductConsumptionQueries::linesBetween(const DateTime& start,
                                                                            const DateTime& end) const {
  const SqlCondition lines = periodLines(start, end);
  std::vector<ProductConsumptionLine> out;
  for (const SqlRow& row : db_.select(lines.sql, lines.args)) {
    ProductConsumptionLine line = lineOf(row);
    switch (row.at(7).toInt()) {
      case 1:
        line.source = ProductConsumptionSource::counterReturn;
        break;
      case 2:
        line.source = ProductConsumptionSource::sessionTab;
        break;
      case 3:
        line.source = ProductConsumptionSource::sessionCafeteria;
        break;
      default:
        line.source = ProductConsumptionSource::counterSale;
    }
    line.sessionId = ledger::optionalText(row.at(8));
    out.push_back(std::move(line));
  }
  return out;
}

std::vector<ProductConsumptionTotal> ProductConsumptionQueries::totalsByProductBetween(const DateTime& start,
                                                                                      const DateTime& end) const {
  const SqlCondition lines = periodLines(start, end);
  // Name and category are the product row's, the same on every line of the product.
  const std::string sql = std::string("SELECT product_id, product_name, category_id, ") + kLineSums + " FROM (" +
                          lines.sql + ") GROUP BY product_id";
  std::vector<ProductConsumptionTotal> totals;
  for (const SqlRow& r : db_.select(sql, lines.args)) {
    ProductConsumptionTotal t;
    t.productId = r.at(0).toText();
    t.productName = r.at(1).toText();
    t.categoryId = r.at(2).toText();
    readLineSums(r, 3, t);
    totals.push_back(std::move(t));
  }
  return totals;
}

ProductConsumptionTotal ProductConsumptionQueries::totalBetween(const DateTime& start, const DateTime& end) const {
  const SqlCondition lines = periodLines(start, end);
  ProductConsumptionTotal total;
  if (const auto r = db_.selectOne(std::string("SELECT ") + kLineSums + " FROM (" + lines.sql + ")", lines.args)) {
    readLineSums(*r, 0, total);
  }
  return total;
}

QHash<QString, std::optional<int64_t>> ProductConsumptionQueries::tabCostBySession(
    const std::vector<QString>& sessionIds) const {
  QHash<QString, std::optional<int64_t>> costs;
  const std::vector<QString> ids = ledger::distinct(sessionIds);
  if (ids.empty()) return costs;
  std::vector<ProductConsumptionLine> lines;
  dao::forEachIdSlice(ids, ledger::kIdSlice, [&](std::span<const QString> slice) {
    SqlArgs args;
    const std::string in = ledger::inList("t.session_id", slice, args);
    append(lines, transactionLines(db_, in + " AND +t.type = 'session_charge'", args));
  });
  dao::forEachIdSlice(ids, ledger::kIdSlice, [&](std::span<const QString> slice) {
    SqlArgs args;
    const std::string in = ledger::inList("s.id", slice, args);
    append(lines, sessionCafeteriaLines(db_, in, args));
  });
  for (const ProductConsumptionLine& line : lines) {
    if (!line.sessionId) continue;
    const auto cost = line.cost();
    auto it = costs.find(*line.sessionId);
    if (!cost) {
      costs.insert(*line.sessionId, std::nullopt);
    } else if (it == costs.end()) {
      costs.insert(*line.sessionId, *cost);
    } else if (it.value()) {
      it.value() = checkedAddSignedInt64(*it.value(), *cost, QStringLiteral("session tab cost"));
    }
  }
  return costs;
}

int64_t unknownCostLineCountOf(const std::vector<ProductConsumptionLine>& lines) {
  int64_t count = 0;
  for (const ProductConsumptionLine& line : lines) {
    if (!line.cost()) ++count;
  }
  return count;
}

}  // namespace orvanta
