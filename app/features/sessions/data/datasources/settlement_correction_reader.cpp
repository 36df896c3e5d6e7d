#include "features/sessions/data/datasources/settlement_correction_reader.h"

#include "core/database/app_database.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/database/instant_range.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "features/sessions/data/datasources/session_reader.h"

namespace orvanta {

namespace {

const QString kNoSettlement = QStringLiteral("لا توجد تسوية مسجلة لهذه الجلسة يمكن تصحيحها");

// Calls `read` with each slice of at most dao::kIdsPerSlice of `values`: the slice's arguments
// (after `leading`) and the list of as many placeholders.
template <class Read>
void forEachSlice(const std::vector<QString>& values, Read read, const SqlArgs& leading = {}) {
  dao::forEachIdSlice(values, dao::kIdsPerSlice, [&](std::span<const QString> slice) {
    SqlArgs args = leading;
    dao::appendArgs(args, slice);
    read(args, "(" + dao::placeholders(slice.size()) + ")");
  });
}

// The rows of `table` where `column` is one of `values`, read in slices; `tail` follows the list
// (further conditions, the order within a slice). `column` may open a subquery that `tail`
// closes. Given a list, SQLite would rather walk a whole index on a kind (the transactions'
// type, the sessions' status) than the list's own: the tails name those columns with a "+" to
// keep the query off them.
template <class Row, class Table>
std::vector<Row> rowsWhereIn(TableHandle<Table> table, const std::string& column, const std::vector<QString>& values,
                             const std::string& tail = {}) {
  std::vector<Row> out;
  forEachSlice(values, [&](const SqlArgs& args, const std::string& list) {
    for (Row& row : table.list("WHERE " + column + " IN " + list + tail, args)) out.push_back(std::move(row));
  });
  return out;
}

// As rowsWhereIn over the transactions, with every column or only those a summary shows.
std::vector<TransactionModel> transactionsWhereIn(AppDatabase& db, SettlementCorrectionReader::Rows rows, const std::string& column,
                                                  const std::vector<QString>& values, const std::string& tail) {
  if (rows == SettlementCorrectionReader::Rows::whole) return rowsWhereIn<TransactionModel>(db.transactions(), column, values, tail);
  std::vector<TransactionModel> out;
  forEachSlice(values, [&](const SqlArgs& args, const std::string& list) {
    for (TransactionModel& row : ledger::readTransactionSummaries(db, "transactions t WHERE " + column + " IN " + list + tail, args)) {
      out.push_back(std::move(row));
    }
  });
  return out;
}

std::vector<QString> distinct(std::vector<QString> values) { return SettlementCorrectionPlanner::distinct(std::move(values)); }

// The settlement row of each completed session among `sessionIds`: the one under the session's
// settlement key, else the oldest. A session missing, not completed or without one is left out.
QHash<QString, TransactionModel> settlementsOf(AppDatabase& db, const std::vector<QString>& sessionIds,
                                               SettlementCorrectionReader::Rows columns) {
  QHash<QString, TransactionModel> out;
  // The sessions' statuses are checked inside the query: their rows are not needed here.
  std::vector<TransactionModel> rows = transactionsWhereIn(
      db, columns, "session_id IN (SELECT id FROM sessions WHERE id", sessionIds,
      " AND +status = 'completed' AND is_deleted = 0) AND +type = 'session_settlement' AND is_deleted = 0 ORDER BY " +
          oldestFirst("created_at") + ", rowid");
  for (TransactionModel& row : rows) {
    const QString sessionId = row.sessionId.value_or(QString());
    const bool keyed = row.idempotencyKey == sessionSettlementIdempotencyKey(sessionId);
    const auto it = out.find(sessionId);
    if (it == out.end()) {
      out.insert(sessionId, std::move(row));
    } else if (keyed && it->idempotencyKey != sessionSettlementIdempotencyKey(sessionId)) {
      *it = std::move(row);
    }
  }
  return out;
}

// The costs of the rows of `table` (a fixed name, never outside input) with the given ids.
QHash<QString, ItemCost> costsById(AppDatabase& db, const char* table, const std::vector<QString>& ids) {
  QHash<QString, ItemCost> out;
  forEachSlice(ids, [&](const SqlArgs& args, const std::string& list) {
    for (const SqlRow& r : db.select(std::string("SELECT id, total_cost_snapshot, cost_basis FROM ") + table + " WHERE id IN " + list,
                                     args)) {
      ItemCost cost;
      if (!r.at(1).isNull()) cost.totalCostSnapshot = r.at(1).toInt();
      if (!r.at(2).isNull()) cost.costBasis = r.at(2).toText();
      out.insert(r.at(0).toText(), std::move(cost));
    }
  });
  return out;
}

LineSources lineSourcesOf(AppDatabase& db, const std::vector<const SettlementAllocations*>& snapshots) {
  std::vector<QString> tabRefs;
  std::vector<QString> cafeteriaRefs;
  std::vector<QString> orderIds;
  for (const SettlementAllocations* snapshot : snapshots) {
    for (const SettlementLineSnapshot& line : snapshot->lines) {
      (line.cafeteriaOrderId ? cafeteriaRefs : tabRefs).push_back(line.ref);
      if (line.cafeteriaOrderId) orderIds.push_back(*line.cafeteriaOrderId);
    }
  }
  LineSources sources;
  sources.tabItems = costsById(db, "transaction_items", distinct(std::move(tabRefs)));
  sources.cafeteriaItems = costsById(db, "cafeteria_order_items", distinct(std::move(cafeteriaRefs)));
  forEachSlice(distinct(std::move(orderIds)), [&](const SqlArgs& args, const std::string& list) {
    for (const SqlRow& r : db.select("SELECT id, status FROM cafeteria_orders WHERE id IN " + list + " AND is_deleted = 0", args)) {
      if (SessionPlanner::isKitchenOpen(r.at(1).toText())) sources.openOrders.insert(r.at(0).toText());
    }
  });
  return sources;
}

// Units already credited and restocked per line of each corrected settlement, from the items of
// its correction rows: summed in one query per slice of settlements, one row per line with both
// sums, however often a settlement was corrected. The line leads the grouping: the settlement
// is the same over most rows, and a sort led by it compares its whole id before the line's; with
// one settlement in the slice (a correction being written) the line alone is the group.
QHash<QString, CorrectedUnits> correctedUnitsOf(AppDatabase& db, const std::vector<StateRead>& reads) {
  std::vector<QString> corrected;
  for (const StateRead& read : reads) {
    if (read.state && !read.state->rows.empty()) corrected.push_back(read.state->settlement.id);
  }
  QHash<QString, CorrectedUnits> units;
  forEachSlice(
      distinct(std::move(corrected)),
      [&](const SqlArgs& args, const std::string& list) {
        for (const SqlRow& r : db.select(
                 "SELECT t.original_sale_id, i.original_item_id, SUM(ABS(i.quantity)), SUM(ABS(i.quantity)) "
                 "FILTER (WHERE substr(t.idempotency_key, 1, length(?1)) = ?1) FROM transaction_items i "
                 "JOIN transactions t ON t.id = i.transaction_id "
                 "WHERE +t.type = 'return' AND t.original_sale_id IN " + list + " AND t.is_deleted = 0 "
                 "AND i.original_item_id IS NOT NULL GROUP BY 2" + (args.size() > 2 ? ", 1" : ""),
                 args)) {
          CorrectedUnits& settlement = units[r.at(0).toText()];
          const QString ref = r.at(1).toText();
          settlement.restocked.insert(ref, r.at(2).toInt());
          if (!r.at(3).isNull()) settlement.credited.insert(ref, r.at(3).toInt());
        }
      },
      {SettlementCorrectionPlanner::kCreditNotePrefix});
  return units;
}

}  // namespace

SettlementCorrectionReader::SettlementCorrectionReader(AppDatabase& db) : db_(db) {}

std::vector<StateRead> SettlementCorrectionReader::readStates(const std::vector<QString>& sessionIds, Rows columns) const {
  const QHash<QString, TransactionModel> settlements = settlementsOf(db_, distinct(sessionIds), columns);
  std::vector<StateRead> reads;
  reads.reserve(sessionIds.size());
  std::vector<QString> settlementIds;
  for (const QString& sessionId : sessionIds) {
    StateRead& read = reads.emplace_back();
    read.sessionId = sessionId;
    const auto found = settlements.find(sessionId);
    if (found == settlements.end()) {
      read.failure = std::make_exception_ptr(ConflictException(kNoSettlement, QStringLiteral("SETTLEMENT_NOT_FOUND")));
      continue;
    }
    SettlementCorrectionPlanner::startState(read, *found);
    if (read.state) settlementIds.push_back(read.state->settlement.id);
  }

  QHash<QString, int> readsOf;
  for (const QString& id : settlementIds) ++readsOf[id];
  QHash<QString, std::vector<TransactionModel>> rowsOf;
  for (TransactionModel& row : transactionsWhereIn(
           db_, columns, "original_sale_id", distinct(std::move(settlementIds)),
           " AND +type = 'return' AND is_deleted = 0 ORDER BY " + oldestFirst("created_at") + ", rowid")) {
    rowsOf[row.originalSaleId.value_or(QString())].push_back(std::move(row));
  }
  std::vector<const SettlementAllocations*> snapshots;
  for (const StateRead& read : reads) {
    if (read.state && read.state->allocations) snapshots.push_back(&*read.state->allocations);
  }
  const LineSources sources = lineSourcesOf(db_, snapshots);
  for (StateRead& read : reads) {
    if (!read.state) continue;
    SettlementState& state = *read.state;
    // Moved out for the last read of a settlement (a session may be asked for twice).
    if (const auto rows = rowsOf.find(state.settlement.id); rows != rowsOf.end()) {
      if (--readsOf[state.settlement.id] == 0) {
        state.rows = std::move(*rows);
      } else {
        state.rows = *rows;
      }
    }
    state.lines = state.allocations ? SettlementCorrectionPlanner::snapshotLines(*state.allocations, sources)
                                    : SettlementCorrectionPlanner::rebuiltLines(state.settlement,
                                                                                SessionReader(db_).storedBill(read.sessionId));
  }
  const QHash<QString, CorrectedUnits> units = correctedUnitsOf(db_, reads);
  for (StateRead& read : reads) {
    if (!read.state || read.state->rows.empty()) continue;
    SettlementCorrectionPlanner::countCorrections(*read.state, units.value(read.state->settlement.id));
  }
  return reads;
}

SettlementState SettlementCorrectionReader::readState(const QString& sessionId) const {
  std::vector<StateRead> reads = readStates({sessionId});
  if (reads.front().failure) std::rethrow_exception(reads.front().failure);
  return std::move(*reads.front().state);
}

std::vector<SettlementCorrectionSummary> SettlementCorrectionReader::summaries(const std::vector<StateRead>& reads) const {
  std::vector<QString> actors;
  std::vector<QString> mixed;
  for (const StateRead& read : reads) {
    for (const TransactionModel& row : read.state->rows) actors.push_back(row.employeeId);
    if (read.state->mixed) mixed.push_back(read.state->settlement.id);
  }
  QHash<QString, QString> names;
  forEachSlice(distinct(std::move(actors)), [&](const SqlArgs& args, const std::string& list) {
    for (const SqlRow& r : db_.select("SELECT id, username FROM users WHERE id IN " + list + " AND is_deleted = 0", args)) {
      names.insert(r.at(0).toText(), r.at(1).toText());
    }
  });
  QHash<QString, std::vector<TransactionTenderModel>> partsOf;
  for (TransactionTenderModel& part : rowsWhereIn<TransactionTenderModel>(
           db_.transactionTenders(), "transaction_id", distinct(std::move(mixed)), " AND is_deleted = 0 ORDER BY ordinal")) {
    partsOf[part.transactionId].push_back(std::move(part));
  }
  QHash<QString, int64_t> debts;
  std::vector<SettlementCorrectionSummary> out;
  out.reserve(reads.size());
  for (const StateRead& read : reads) {
    const SettlementState& state = *read.state;
    SettlementCorrectionSummary& summary = out.emplace_back(SettlementCorrectionPlanner::summaryOf(read.sessionId, state, names));
    if (const auto parts = partsOf.find(state.settlement.id); parts != partsOf.end()) {
      // What each part refunded comes from the correction rows: none without them.
      const RefundedPerPart refunded =
          state.rows.empty() ? RefundedPerPart{} : db_.transactionTendersDao().refundedPerPart(state.settlement.id);
      for (const TransactionTenderModel& part : *parts) {
        const auto it = refunded.find(part.ordinal);
        summary.tenderParts.push_back({part.ordinal, part.method, part.amount, it == refunded.end() ? 0 : it->second});
      }
    }
    if (state.settlement.paymentMethod == PaymentMethod::onAccount) {
      if (const std::optional<QString> customer = normalizedCustomerId(state.settlement.customerId)) {
        auto debt = debts.find(*customer);
        if (debt == debts.end()) debt = debts.insert(*customer, db_.customersDao().currentDebt(*customer));
        summary.customerDebt = *debt;
      }
    }
  }
  return out;
}

std::optional<TransactionModel> SettlementCorrectionReader::transactionByIdempotencyKey(const QString& key) const {
  return db_.transactionsDao().getTransactionByIdempotencyKey(key);
}

std::optional<ShiftModel> SettlementCorrectionReader::currentOpenShift() const {
  return db_.shiftsDao().getCurrentOpenShift();
}

std::optional<QString> SettlementCorrectionReader::username(const QString& userId) const {
  if (const std::optional<UserModel> user = db_.usersDao().getUserById(userId)) return user->username;
  return std::nullopt;
}

}  // namespace orvanta
