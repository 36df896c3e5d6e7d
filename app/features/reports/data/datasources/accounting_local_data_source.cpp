#include "features/reports/data/datasources/accounting_local_data_source.h"

#include "core/costing/cost_basis.h"
#include "core/database/app_database.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/instant_range.h"
#include "core/database/ledgers/inventory_gain_loss_reader.h"
#include "core/database/ledgers/itemless_return_cost.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/ledgers/product_consumption_queries.h"
#include "core/database/money_semantics.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/utils/money.h"
#include "features/reports/domain/entities/report.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace orvanta {
namespace {

// What a session's settlement rows took: their summed tax and the money each row moved under
// its own method and tender parts.
struct SessionSettlement {
  QString paymentMethod;
  std::vector<TenderShare> tenderShares;
  int64_t tax = 0;
};

// The sessions that ended in the window, completed and not deleted, as the report counts them.
constexpr const char* kEndedSessions = "+s.status = 'completed' AND s.is_deleted = 0 AND ";

// The parts of one statement, joined.
std::string sqlOf(std::initializer_list<std::string_view> parts) {
  std::string sql;
  for (const std::string_view part : parts) sql += part;
  return sql;
}

// 1 when the instant of `column` lies within a second of either bound (two parameters: the
// window's start and end), 0 otherwise.
std::string nearBound(std::string_view column) {
  return sqlOf({"(julianday(", column, ") < julianday(?) + 1.0 / 86400 OR julianday(", column,
                ") > julianday(?) - 1.0 / 86400)"});
}

// The settlement rows of the window's sessions, read by one join from the sessions (the unary +
// keeps the type index out of the plan), folded per session in the order they were recorded.
QHash<int64_t, SessionSettlement> settlementsBySession(AppDatabase& db, const SqlCondition& ended) {
  struct Row {
    QString id;
    int64_t session = 0;
    QString paymentMethod;
    int64_t amount = 0, tax = 0;
    DateTime createdAt;
  };
  std::vector<Row> rows;
  std::vector<QString> mixed;
  const std::string sql = sqlOf({"SELECT x.id, s.rowid, x.payment_method, x.amount, x.tax, x.created_at "
                                 "FROM sessions s CROSS JOIN transactions x ON x.session_id = s.id "
                                 "WHERE +x.type = 'session_settlement' AND x.is_deleted = 0 AND ",
                                 kEndedSessions, ended.sql});
  for (const SqlRow& r : db.select(sql, ended.args)) {
    Row row{r.at(0).toText(), r.at(1).toInt(), r.at(2).toText(), r.at(3).toInt(), r.at(4).toInt(), r.at(5).toDateTime()};
    if (row.paymentMethod == PaymentMethod::mixed) mixed.push_back(row.id);
    rows.push_back(std::move(row));
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
  });
  const auto parts = db.transactionTendersDao().sharesForIds(mixed);
  const QString type = TransactionType::sessionSettlement;
  QHash<int64_t, SessionSettlement> settlements;
  for (const Row& row : rows) {
    const bool first = !settlements.contains(row.session);
    SessionSettlement& s = settlements[row.session];
    s.paymentMethod = first || s.paymentMethod == row.paymentMethod ? row.paymentMethod : QString(PaymentMethod::mixed);
    for (const TenderShare& share : MoneySemantics::tenderShares(type, row.amount, parts.value(row.id), row.paymentMethod)) {
      s.tenderShares.push_back(share);
    }
    s.tax = checkedAddSignedInt64(s.tax, row.tax, QStringLiteral("session settlement tax"));
  }
  return settlements;
}

QString accountingTypeFor(const QString& type, const std::optional<QString>& notes, const std::optional<QString>& key) {
  if (type == TransactionType::sale && notes && notes->startsWith(NoteTag::tournamentEntryFee)) {
    return AccountingType::tournamentFee;
  }
  if (MoneySemantics::isSettlementCorrection(type, key)) return AccountingType::sessionCorrection;
  if (MoneySemantics::isSupplierPayment(type, notes)) return AccountingType::supplierPayment;
  if (MoneySemantics::isInventoryPurchase(type, notes)) return AccountingType::inventoryPurchase;
  return type;
}

// The item lines of one transaction or session: their summed snapshots, or unknown when any
// line's cost is.
struct LineCost {
  int64_t sum = 0;
  bool unknown = false;

  [[nodiscard]] std::optional<int64_t> value() const {
    if (unknown) return std::nullopt;
    return sum;
  }
};

// The cost lines of the period by how their cost is known: every counter line of a sale or
// return and every line charged to a completed session, of a product that exists.
struct CostLineTally {
  int64_t unknown = 0;
  KnownCostLineCounts known;
};

// Lines (owner, cost, kind, counted) folded by owner in SQL: the known costs summed, the
// unknown lines counted, and the counted lines by kind. SQLite's SUM fails on an overflow,
// so a sum is never wrapped.
std::string linesByOwner(std::string_view lines) {
  return sqlOf({"SELECT owner, SUM(CASE WHEN kind > 0 THEN cost ELSE 0 END), SUM(kind = 0), "
                "SUM(counted AND kind = 0), SUM(counted AND kind = 1), SUM(counted AND kind = 2), SUM(counted AND kind = 3) "
                "FROM (", lines, ") GROUP BY owner"});
}

QHash<int64_t, LineCost> foldLines(AppDatabase& db, const std::string& sql, const SqlArgs& args, CostLineTally& tally) {
  QHash<int64_t, LineCost> costs;
  for (const SqlRow& r : db.select(sql, args)) {
    costs.insert(r.at(0).toInt(), LineCost{r.at(1).toInt(), r.at(2).toInt() > 0});
    tally.unknown = checkedAddSignedInt64(tally.unknown, r.at(3).toInt(), QStringLiteral("unknown cost lines"));
    tally.known.phaseAEstimateCount += r.at(4).toInt();
    tally.known.verifiedCount += r.at(5).toInt();
    tally.known.estimatedCount += r.at(6).toInt();
  }
  return costs;
}

// The item lines of the window's sales and returns. Every line of an existing product is
// tallied. A sale's cost only ever adds to the period's cost of goods, so the lines of the sales
// well inside the window (tournament entries aside, which carry no cost) are summed in SQL as one
// figure (`saleCost`, unknown at the first unknown line); the lines of returns, and of sales near
// a bound (which the calculator may leave out by their exact instant), come back by transaction.
struct CounterLines {
  LineCost saleCost;
  QHash<int64_t, LineCost> byTransaction;
};

CounterLines counterLineCosts(AppDatabase& db, const DateTime& from, const DateTime& to, CostLineTally& tally) {
  const SqlCondition created = instantBetween("t.created_at", from, to);
  const QString tournamentTag = NoteTag::tournamentEntryFee;
  const std::string lineSource =
      "FROM transactions t CROSS JOIN transaction_items i ON i.transaction_id = t.id LEFT JOIN products p "
      "ON p.id = i.product_id WHERE t.is_deleted = 0 AND ";
  // owner 0: summed into the sales' figure; otherwise the transaction's row number.
  const std::string lines = sqlOf(
      {"SELECT CASE WHEN t.type = 'sale' AND NOT ", nearBound("t.created_at"),
       " THEN 0 ELSE t.rowid END AS owner, i.total_cost_snapshot AS cost, ", ledger::kItemLineCostKindSql, " AS kind, "
       "p.id IS NOT NULL AS counted, COALESCE(t.type = 'sale' AND substr(t.notes, 1, ?) = ?, 0) AS tournament ", lineSource,
       "+t.type IN ('sale', 'return') AND ", created.sql});
  SqlArgs args{SqlValue(from), SqlValue(to), SqlValue(int64_t(tournamentTag.size())), SqlValue(tournamentTag)};
  args.insert(args.end(), created.args.begin(), created.args.end());
  CounterLines out;
  const std::string folded = sqlOf(
      {"SELECT owner, SUM(CASE WHEN kind > 0 AND NOT tournament THEN cost ELSE 0 END), SUM(kind = 0 AND NOT tournament), "
       "SUM(counted AND kind = 0), SUM(counted AND kind = 1), SUM(counted AND kind = 2), SUM(counted AND kind = 3) "
       "FROM (", lines, ") GROUP BY owner"});
  out.byTransaction = foldLines(db, folded, args, tally);
  if (const auto sales = out.byTransaction.constFind(0); sales != out.byTransaction.constEnd()) {
    out.saleCost = *sales;
    out.byTransaction.erase(sales);
  }
  return out;
}

// What was charged to each session of the window (tab charges and its cafeteria orders, of
// existing products), by session; every such line is tallied. Sessions without lines are absent.
QHash<int64_t, LineCost> sessionLineCosts(AppDatabase& db, const SqlCondition& ended, CostLineTally& tally) {
  const std::string lines = sqlOf(
      {"SELECT s.rowid AS owner, i.total_cost_snapshot AS cost, ", ledger::kItemLineCostKindSql, " AS kind, 1 AS counted "
       "FROM sessions s CROSS JOIN transactions t ON t.session_id = s.id CROSS JOIN transaction_items i "
       "ON i.transaction_id = t.id CROSS JOIN products p ON p.id = i.product_id "
       "WHERE +t.type = 'session_charge' AND t.is_deleted = 0 AND ", kEndedSessions, ended.sql,
       " UNION ALL SELECT s.rowid, i.total_cost_snapshot, ", ledger::kItemLineCostKindSql, ", 1 "
       "FROM sessions s CROSS JOIN cafeteria_orders o ON o.session_id = s.id CROSS JOIN cafeteria_order_items i "
       "ON i.order_id = o.id CROSS JOIN products p ON p.id = i.product_id "
       "WHERE o.is_deleted = 0 AND NOT (o.status = 'cancelled') AND ", kEndedSessions, ended.sql});
  SqlArgs args = ended.args;
  args.insert(args.end(), ended.args.begin(), ended.args.end());
  return foldLines(db, linesByOwner(lines), args, tally);
}

InventoryValuationCoverage inventoryCostValue(AppDatabase& db) {
  InventoryValuationCoverage coverage;
  const auto rows = db.select(
      "SELECT inventory_valuation_status, quantity, inventory_value_total FROM products WHERE is_deleted = 0");
  for (const SqlRow& r : rows) {
    const QString status = r.at(0).toText();
    const int64_t quantity = r.at(1).toInt();
    if (status == QLatin1String("unknown") && quantity > 0) {
      coverage.unknownQuantity =
          checkedAddSignedInt64(coverage.unknownQuantity, quantity, QStringLiteral("accounting unknown inventory quantity"));
      ++coverage.unknownProductCount;
    } else if (status == QLatin1String("estimated_opening") || status == QLatin1String("verified")) {
      coverage.valuedTotal =
          checkedAddSignedInt64(coverage.valuedTotal, r.at(2).toInt(), QStringLiteral("accounting inventory value"));
    }
  }
  return coverage;
}

int64_t supplierPayables(AppDatabase& db) {
  const auto row = db.selectOne(
      "SELECT (SELECT COALESCE(SUM(total_cost_piastres), 0) FROM purchase_receipts) - "
      "(SELECT COALESCE(SUM(amount_piastres), 0) FROM supplier_payments) AS payables");
  return row ? row->at(0).toInt() : 0;
}

}  // namespace

QString expenseCategoryFor(const std::optional<QString>& notes) {
  const QString trimmed = notes ? notes->trimmed() : QString();
  if (trimmed.startsWith(NoteTag::tournamentPrize)) return QStringLiteral("جوائز البطولات");
  if (trimmed.isEmpty()) return QStringLiteral("مصروفات عامة");
  return trimmed;
}

ManagerialAccountingReport AccountingLocalDataSource::generateReport(const DateTime& start, const DateTime& end) const {
  const ReportPeriod period = reportPeriodOf(start, end);
  const DateTime& from = period.start;
  const DateTime& to = period.end;

  return db_.transaction([&] {
    const SqlCondition created = instantBetween("created_at", from, to);
    const SqlCondition ended = instantBetween("s.end_time", from, to);
    // Deleted rows count nowhere in the report, so they are not read. The calculator takes a row
    // by its exact instant; one well inside the window (over a second from both bounds) is in
    // whatever its microseconds, so only the instants near a bound are read. Of each row only what
    // its kind needs: the id of a mixed payment (its parts) or a return (its cost), the notes of
    // an expense or a return, of a sale only its tournament tag, the key and sale of a return.
    // Settlement rows and tab charges move nothing in the report (a session counts by its own
    // row below, a charge through its settlement), so they are not read; the unary + keeps the
    // plan on the instant's index.
    const QString tournamentTag = NoteTag::tournamentEntryFee;
    SqlArgs nearArgs = created.args;
    nearArgs.insert(nearArgs.begin(), {SqlValue(int64_t(tournamentTag.size())), SqlValue(tournamentTag),
                                       SqlValue(tournamentTag), SqlValue(from), SqlValue(to)});
    const std::vector<SqlRow> rows = db_.select(
        sqlOf({"SELECT CASE WHEN payment_method = 'mixed' OR type = 'return' THEN id END, type, amount, tax, discount, "
               "payment_method, CASE WHEN type IN ('expense', 'return') THEN notes "
               "WHEN type = 'sale' AND substr(notes, 1, ?) = ? THEN ? END, "
               "CASE WHEN type = 'return' THEN idempotency_key END, CASE WHEN ", nearBound("created_at"),
               " THEN created_at END, CASE WHEN type = 'return' THEN original_sale_id END, rowid "
               "FROM transactions WHERE is_deleted = 0 AND +type NOT IN ('session_settlement', 'session_charge') AND ",
               created.sql}),
        nearArgs);
    nearArgs = ended.args;
    nearArgs.insert(nearArgs.begin(), {SqlValue(from), SqlValue(to)});
    const std::vector<SqlRow> sessions = db_.select(
        sqlOf({"SELECT s.rowid, s.total_cost, s.end_time, ", nearBound("s.end_time"), " FROM sessions s WHERE ",
               kEndedSessions, ended.sql}),
        nearArgs);
    const auto settlements = settlementsBySession(db_, ended);
    CostLineTally tally;
    const CounterLines counterLines = counterLineCosts(db_, from, to, tally);
    const auto tabCosts = sessionLineCosts(db_, ended, tally);

    AccountingReportInputs in;
    in.start = from;
    in.exclusiveEnd = to.addMicroseconds(1000);
    // One more for the sales' summed line cost: a reallocation here would move a year of rows.
    in.transactions.reserve(rows.size() + sessions.size() + 1);
    std::vector<QString> mixed;
    std::vector<TransactionModel> itemless;
    std::vector<size_t> itemlessAt;
    OrderedAmounts categories;
    for (const SqlRow& r : rows) {
      const QString type = r.at(1).toText();
      const std::optional<QString> notes = ledger::optionalText(r.at(6));
      const std::optional<QString> key = ledger::optionalText(r.at(7));
      AccountingTransaction t;
      t.type = accountingTypeFor(type, notes, key);
      t.amount = r.at(2).toInt();
      t.tax = r.at(3).toInt();
      t.discount = r.at(4).toInt();
      t.paymentMethod = r.at(5).toText();
      t.occurredAt = r.at(8).isNull() ? from : r.at(8).toDateTime();
      t.costOfGoods = 0;
      if (MoneySemantics::carriesProductCost(type)) {
        // A line's cost, 0 for a sale without lines or one counted in the sales' figure, the
        // itemless return cost for a return without.
        const auto lines = counterLines.byTransaction.constFind(r.at(10).toInt());
        if (lines != counterLines.byTransaction.constEnd()) {
          t.costOfGoods = lines->value();
        } else if (type == TransactionType::returnType) {
          TransactionModel row;
          row.id = r.at(0).toText();
          row.type = type;
          row.amount = t.amount;
          row.paymentMethod = t.paymentMethod;
          row.idempotencyKey = key;
          row.notes = notes;
          row.originalSaleId = ledger::optionalText(r.at(9));
          itemless.push_back(std::move(row));
          itemlessAt.push_back(in.transactions.size());
        }
      }
      if (t.paymentMethod == PaymentMethod::mixed) mixed.push_back(r.at(0).toText());
      if (MoneySemantics::isOperatingExpense(type, notes)) {
        int64_t& entry = categories[expenseCategoryFor(notes)];
        entry = checkedAddSignedInt64(entry, checkedAbsSignedInt64(t.amount, QStringLiteral("expense")),
                                      QStringLiteral("expenses by category"));
      }
      in.transactions.push_back(std::move(t));
    }
    const auto itemlessCosts = itemlessReturnCosts(db_, itemless);
    for (size_t i = 0; i < itemless.size(); ++i) in.transactions[itemlessAt[i]].costOfGoods = itemlessCosts.value(itemless[i].id);
    const auto shares = db_.transactionTendersDao().sharesForIds(mixed);
    if (!shares.isEmpty()) {
      for (size_t i = 0; i < rows.size(); ++i) {
        if (in.transactions[i].paymentMethod == PaymentMethod::mixed) in.transactions[i].tenderShares = shares.value(rows[i].at(0).toText());
      }
    }
    // The sales' summed line cost, as a sale that moves nothing else.
    if (counterLines.saleCost.unknown || counterLines.saleCost.sum != 0) {
      AccountingTransaction t;
      t.type = TransactionType::sale;
      t.costOfGoods = counterLines.saleCost.value();
      t.paymentMethod = PaymentMethod::onAccount;
      t.occurredAt = from;
      in.transactions.push_back(std::move(t));
    }
    for (const SqlRow& r : sessions) {
      const int64_t id = r.at(0).toInt();
      const auto settlement = settlements.constFind(id);
      const bool settled = settlement != settlements.constEnd();
      const auto tab = tabCosts.constFind(id);
      AccountingTransaction t;
      t.type = AccountingType::session;
      t.amount = r.at(1).toInt();
      t.tax = settled ? settlement->tax : 0;
      t.costOfGoods = tab != tabCosts.constEnd() ? tab->value() : std::optional<int64_t>(0);
      t.paymentMethod = settled ? settlement->paymentMethod : QString(AccountingType::unrecordedMethod);
      t.occurredAt = r.at(3).toInt() != 0 ? r.at(2).toDateTime() : from;
      if (settled) t.tenderShares = settlement->tenderShares;
      in.transactions.push_back(std::move(t));
    }
    const InventoryGainLossSummary gainLoss = InventoryGainLossReader(db_).between(from, to);
    in.inventoryGains = gainLoss.inventoryGains;
    in.inventoryLosses = gainLoss.inventoryLosses;
    in.inventoryGainLossIntegrityIssueCount = gainLoss.integrityIssueCount;
    in.unknownCostLineCount = tally.unknown;
    in.phaseACostLineCount = tally.known.phaseAEstimateCount;
    in.verifiedCostLineCount = tally.known.verifiedCount;
    in.estimatedCostLineCount = tally.known.estimatedCount;
    in.coverage = inventoryCostValue(db_);
    in.supplierPayables = supplierPayables(db_);
    return calculator_.calculate(in).copyWith(std::move(categories));
  });
}

}  // namespace orvanta
