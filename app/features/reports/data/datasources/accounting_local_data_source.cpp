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

#include <algorithm>

namespace orvanta {
namespace {

// What a session's settlement rows took: their summed tax and the money each row moved under
// its own method and tender parts.
struct SessionSettlement {
  QString paymentMethod;
  std::vector<TenderShare> tenderShares;
  int64_t tax = 0;
};

QHash<QString, SessionSettlement> settlementsBySession(AppDatabase& db, const std::vector<QString>& sessionIds) {
  QHash<QString, SessionSettlement> settlements;
  if (sessionIds.empty()) return settlements;
  // By the session index, in slices (the unary + keeps the type index out of the plan).
  std::vector<TransactionModel> rows;
  ledger::forSlices(sessionIds, [&](std::span<const QString> slice) {
    SqlArgs args;
    const std::string in = ledger::inList("session_id", slice, args);
    auto part = db.transactions().list("WHERE +type = 'session_settlement' AND is_deleted = 0 AND " + in, args);
    rows.insert(rows.end(), std::make_move_iterator(part.begin()), std::make_move_iterator(part.end()));
  });
  std::sort(rows.begin(), rows.end(), [](const TransactionModel& a, const TransactionModel& b) {
    return a.createdAt != b.createdAt ? a.createdAt < b.createdAt : a.id < b.id;
  });
  const auto parts = db.transactionTendersDao().sharesFor(rows);
  for (const TransactionModel& row : rows) {
    if (!row.sessionId) continue;
    const bool first = !settlements.contains(*row.sessionId);
    SessionSettlement& s = settlements[*row.sessionId];
    s.paymentMethod = first || s.paymentMethod == row.paymentMethod ? row.paymentMethod : QString(PaymentMethod::mixed);
    for (const TenderShare& share : MoneySemantics::tenderShares(row.type, row.amount, parts.value(row.id), row.paymentMethod)) {
      s.tenderShares.push_back(share);
    }
    s.tax = checkedAddSignedInt64(s.tax, row.tax, QStringLiteral("session settlement tax"));
  }
  return settlements;
}

QString accountingTypeFor(const TransactionModel& row) {
  const bool notesBegin = row.notes.has_value();
  if (row.type == TransactionType::sale && notesBegin && row.notes->startsWith(NoteTag::tournamentEntryFee)) {
    return AccountingType::tournamentFee;
  }
  if (MoneySemantics::isSettlementCorrection(row.type, row.idempotencyKey)) return AccountingType::sessionCorrection;
  if (MoneySemantics::isSupplierPayment(row.type, row.notes)) return AccountingType::supplierPayment;
  if (MoneySemantics::isInventoryPurchase(row.type, row.notes)) return AccountingType::inventoryPurchase;
  return row.type;
}

// The cost of goods of every "sale" and "return" row among `rows`: the sum of its item lines'
// snapshots (none when any line's cost is unknown), 0 for a sale without lines, the itemless
// return cost for a return without lines. The lines of the whole window are read in one pass.
QHash<QString, std::optional<int64_t>> costOfGoodsByTransaction(AppDatabase& db, const std::vector<TransactionModel>& rows,
                                                                const SqlCondition& window) {
  struct Lines {
    __int128 sum = 0;
    bool unknown = false;
  };
  QHash<QString, Lines> lines;
  const auto items = db.select(
      "SELECT i.transaction_id, i.total_cost_snapshot, i.cost_basis FROM transactions t "
      "CROSS JOIN transaction_items i ON i.transaction_id = t.id WHERE +t.type IN ('sale', 'return') AND " + window.sql,
      window.args);
  for (const SqlRow& item : items) {
    Lines& l = lines[item.at(0).toText()];
    const auto snapshot = ledger::optionalInt(item.at(1));
    if (!CostBasis::parse(snapshot, ledger::optionalText(item.at(2))).hasKnownCost()) {
      l.unknown = true;
    } else {
      l.sum += *snapshot;
    }
  }
  QHash<QString, std::optional<int64_t>> costs;
  std::vector<TransactionModel> itemless;
  for (const TransactionModel& row : rows) {
    if (!MoneySemantics::carriesProductCost(row.type)) continue;
    const auto it = lines.constFind(row.id);
    if (it != lines.constEnd()) {
      costs.insert(row.id, it->unknown ? std::nullopt
                                       : std::optional<int64_t>(checkedSignedInt64(it->sum, QStringLiteral("transaction cost of goods"))));
    } else if (row.type == TransactionType::returnType) {
      if (!row.isDeleted) itemless.push_back(row);
    } else {
      costs.insert(row.id, 0);
    }
  }
  const auto itemlessCosts = itemlessReturnCosts(db, itemless);
  for (auto it = itemlessCosts.begin(); it != itemlessCosts.end(); ++it) costs.insert(it.key(), it.value());
  return costs;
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

OrderedAmounts expenseCategories(const std::vector<TransactionModel>& rows) {
  OrderedAmounts map;
  for (const TransactionModel& row : rows) {
    if (row.isDeleted || !MoneySemantics::isOperatingExpense(row.type, row.notes)) continue;
    int64_t& entry = map[expenseCategoryFor(row.notes)];
    entry = checkedAddSignedInt64(entry, checkedAbsSignedInt64(row.amount, QStringLiteral("expense")),
                                  QStringLiteral("expenses by category"));
  }
  return map;
}

}  // namespace

QString expenseCategoryFor(const std::optional<QString>& notes) {
  const QString trimmed = notes ? notes->trimmed() : QString();
  if (trimmed.startsWith(NoteTag::tournamentPrize)) return QStringLiteral("جوائز البطولات");
  if (trimmed.isEmpty()) return QStringLiteral("مصروفات عامة");
  return trimmed;
}

ManagerialAccountingReport AccountingLocalDataSource::generateReport(const DateTime& start, const DateTime& end) const {
  const DateTime::Fields s = start.toLocal().fields();
  const DateTime::Fields e = end.toLocal().fields();
  const DateTime from = DateTime::local(s.year, s.month, s.day);
  const DateTime to = DateTime::local(e.year, e.month, e.day, 23, 59, 59, 999);

  return db_.transaction([&] {
    const SqlCondition created = instantBetween("created_at", from, to);
    const std::vector<TransactionModel> rows = db_.transactions().list("WHERE " + created.sql, created.args);
    const SqlCondition ended = instantBetween("end_time", from, to);
    const std::vector<SessionModel> sessions =
        db_.sessions().list("WHERE +status = 'completed' AND " + ended.sql, ended.args);
    std::vector<QString> sessionIds;
    sessionIds.reserve(sessions.size());
    for (const SessionModel& session : sessions) sessionIds.push_back(session.id);
    const auto settlements = settlementsBySession(db_, sessionIds);
    const auto tabCosts = ProductConsumptionQueries(db_).tabCostBySession(sessionIds);
    const auto shares = db_.transactionTendersDao().sharesFor(rows);
    const auto costs = costOfGoodsByTransaction(db_, rows, instantBetween("t.created_at", from, to));

    AccountingReportInputs in;
    in.start = from;
    in.exclusiveEnd = to.addMicroseconds(1000);
    in.transactions.reserve(rows.size() + sessions.size());
    for (const TransactionModel& row : rows) {
      AccountingTransaction t;
      t.type = accountingTypeFor(row);
      t.amount = row.amount;
      t.tax = row.tax;
      t.discount = row.discount;
      t.costOfGoods = MoneySemantics::carriesProductCost(row.type) ? costs.value(row.id) : std::optional<int64_t>(0);
      t.paymentMethod = row.paymentMethod;
      t.occurredAt = row.createdAt;
      t.isDeleted = row.isDeleted;
      t.tenderShares = shares.value(row.id);
      in.transactions.push_back(std::move(t));
    }
    for (const SessionModel& session : sessions) {
      const auto settlement = settlements.constFind(session.id);
      const bool settled = settlement != settlements.constEnd();
      AccountingTransaction t;
      t.type = AccountingType::session;
      t.amount = session.totalCost;
      t.tax = settled ? settlement->tax : 0;
      t.costOfGoods = tabCosts.contains(session.id) ? tabCosts.value(session.id) : std::optional<int64_t>(0);
      t.paymentMethod = settled ? settlement->paymentMethod : QString(AccountingType::unrecordedMethod);
      t.occurredAt = session.endTime.value_or(session.startTime);
      t.isDeleted = session.isDeleted;
      if (settled) t.tenderShares = settlement->tenderShares;
      in.transactions.push_back(std::move(t));
    }
    const InventoryGainLossSummary gainLoss = InventoryGainLossReader(db_).between(from, to);
    in.inventoryGains = gainLoss.inventoryGains;
    in.inventoryLosses = gainLoss.inventoryLosses;
    in.inventoryGainLossIntegrityIssueCount = gainLoss.integrityIssueCount;
    const std::vector<ProductConsumptionLine> lines = ProductConsumptionQueries(db_).linesBetween(from, to);
    const KnownCostLineCounts counts = KnownCostLineCounts::of(lines);
    in.unknownCostLineCount = unknownCostLineCountOf(lines);
    in.phaseACostLineCount = counts.phaseAEstimateCount;
    in.verifiedCostLineCount = counts.verifiedCount;
    in.estimatedCostLineCount = counts.estimatedCount;
    in.coverage = inventoryCostValue(db_);
    in.supplierPayables = supplierPayables(db_);
    return calculator_.calculate(in).copyWith(expenseCategories(rows));
  });
}

}  // namespace orvanta
