/*
 * Reads a session's settlement together with the corrections already made to it, and writes new
 * ones: credit notes for an amount or for lines, and full reversals. readStates gathers the
 * settlement, its correction rows, the bill's lines and their counters; summaryOf turns a state
 * into the summary that both display and planning use. The two commands build a Request and meet
 * in correct, which checks, plans and writes in one transaction. The keys and note fields written
 * there are parsed by the next read, so writing and parsing must change together.
 */
#include "features/sessions/data/datasources/settlement_correction_local_datasource.h"

#include "core/database/app_database.h"
#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transaction_items_dao.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/database/instant_range.h"
#include "core/database/refund_tender_parts.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/customers/domain/services/customer_audit.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"
#include "core/database/ledgers/settlement_allocations.h"
#include "features/sessions/domain/services/settlement_allocation.h"
#include "core/database/ledgers/settlement_correction_hook.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <map>

namespace orvanta {

namespace {

const QString kNoSettlement = QStringLiteral("لا توجد تسوية مسجلة لهذه الجلسة يمكن تصحيحها");
const QString kUnreadable = QStringLiteral("تعذرت قراءة تفاصيل هذه التسوية، فلا يمكن تصحيحها من هنا");
// The two prefixes tell correction rows apart by key: countCorrections matches this one in SQL,
// correctionOf tests the reversal one. They have to stay equal to the start of the keys under
// which correct writes its rows.
const QString kCreditNotePrefix = QStringLiteral("settlement-credit-note:");
const QString kReversalPrefix = QStringLiteral("settlement-reversal:");
// Bounds the ids bound into one statement: 1,200 ids are read as slices of 500, 500 and 200.
constexpr size_t kIdSlice = 500;

int64_t correctionMagnitude(int64_t v) { return v < 0 ? -v : v; }

// Decides whether a cafeteria line can go back to stock. A status outside these three, an unknown
// one included, counts as closed.
bool isKitchenOpen(const QString& status) {
  return status == QLatin1String("pending") || status == QLatin1String("preparing") || status == QLatin1String("ready");
}

// The text after "<name>=" of the first "|"-separated piece that starts with it.
std::optional<QString> noteToken(const std::optional<QString>& notes, const QString& name) {
  if (!notes) return std::nullopt;
  const QString prefix = name + QLatin1Char('=');
  // Only the start of a piece is compared, and the value runs to the next "|": in
  // "kind=reversal|reason=a=b" the name "reason" gives "a=b".
  for (const QString& piece : notes->split(QLatin1Char('|'))) {
    if (piece.startsWith(prefix)) return piece.mid(prefix.size());
  }
  return std::nullopt;
}

// Calls `read` with each slice of at most kIdSlice of `values`: the slice's arguments (after
// `leading`) and the list of as many placeholders.
template <class Read>
void forEachSlice(const std::vector<QString>& values, Read read, const SqlArgs& leading = {}) {
  // With no values the loop does not run, so `read` is never handed an empty "IN ()" list and
  // callers need no check of their own.
  for (size_t from = 0; from < values.size(); from += kIdSlice) {
    const size_t count = std::min(kIdSlice, values.size() - from);
    SqlArgs args = leading;
    args.insert(args.end(), values.begin() + static_cast<std::ptrdiff_t>(from),
                values.begin() + static_cast<std::ptrdiff_t>(from + count));
    read(args, "(" + dao::placeholders(count) + ")");
  }
}

// One read of a settlement with everything a summary or a correction starts from.
struct SettlementState {
  TransactionModel settlement;
  std::optional<SettlementAllocations> allocations;
  std::vector<TransactionModel> rows;  // its correction rows, oldest first
  std::vector<CorrectableLine> lines;  // every line of the bill, with the counters of the rows
  bool mixed = false;
};

// The rows of `table` where `column` is one of `values`, read in slices of at most kIdSlice
// values; `tail` follows the list (further conditions, the order within a slice). `column` may
// open a subquery that `tail` closes. Given a list, SQLite would rather walk a whole index on a
// kind (the transactions' type, the sessions' status) than the list's own: the tails name those
// columns with a "+" to keep the query off them.
template <class Row, class Table>
std::vector<Row> rowsWhereIn(TableHandle<Table> table, const std::string& column, const std::vector<QString>& values,
                             const std::string& tail = {}) {
  std::vector<Row> out;
  forEachSlice(values, [&](const SqlArgs& args, const std::string& list) {
    // An ORDER BY in `tail` sorts one slice only. Callers that depend on order pass distinct ids,
    // so the rows of one id all come from the same slice and stay in order.
    for (Row& row : table.list("WHERE " + column + " IN " + list + tail, args)) out.push_back(std::move(row));
  });
  return out;
}

template <class Row, class Table>
QHash<QString, Row> rowsById(TableHandle<Table> table, const std::vector<QString>& ids, const std::string& tail = {}) {
  QHash<QString, Row> out;
  for (Row& row : rowsWhereIn<Row>(table, "id", ids, tail)) out.insert(row.id, std::move(row));
  return out;
}

// Sorting is what lets std::unique drop every repeat. The caller's order is lost, so results are
// matched back by id and not by position.
std::vector<QString> distinct(std::vector<QString> values) {
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

// The settlement row of each completed session among `sessionIds`: the one under the session's
// settlement key, else the oldest. A session missing, not completed or without one is left out.
QHash<QString, TransactionModel> settlementsOf(AppDatabase& db, const std::vector<QString>& sessionIds) {
  QHash<QString, TransactionModel> out;
  // The sessions' statuses are checked inside the query: their rows are not needed here.
  std::vector<TransactionModel> rows = rowsWhereIn<TransactionModel>(
      db.transactions(), "session_id IN (SELECT id FROM sessions WHERE id", sessionIds,
      " AND +status = 'completed' AND is_deleted = 0) AND +type = 'session_settlement' AND is_deleted = 0 ORDER BY " +
          oldestFirst("created_at") + ", rowid");
  for (TransactionModel& row : rows) {
    const QString sessionId = row.sessionId.value_or(QString());
    // Rows arrive oldest first, so the first row seen for a session is its oldest and is kept
    // until a row under the settlement key appears. Once a keyed row is held, later rows no longer
    // replace it.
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

// The cost snapshot and basis of an item line.
struct ItemCost {
  std::optional<int64_t> totalCostSnapshot;
  std::optional<QString> costBasis;
};

// The costs of the rows of `table` (a fixed name, never outside input) with the given ids.
QHash<QString, ItemCost> costsById(AppDatabase& db, const char* table, const std::vector<QString>& ids) {
  QHash<QString, ItemCost> out;
  forEachSlice(ids, [&](const SqlArgs& args, const std::string& list) {
    for (const SqlRow& r : db.select(std::string("SELECT id, total_cost_snapshot, cost_basis FROM ") + table + " WHERE id IN " + list,
                                     args)) {
      ItemCost cost;
      // NULL is kept as "no value", because reversalCost treats a missing cost differently from a
      // cost of 0.
      if (!r.at(1).isNull()) cost.totalCostSnapshot = r.at(1).toInt();
      if (!r.at(2).isNull()) cost.costBasis = r.at(2).toText();
      out.insert(r.at(0).toText(), std::move(cost));
    }
  });
  return out;
}

// What the snapshot lines of the settlements read together: their items' costs and whether
// each cafeteria order can still take its items back.
struct LineSources {
  QHash<QString, ItemCost> tabItems;
  QHash<QString, ItemCost> cafeteriaItems;
  QSet<QString> openOrders;
};

LineSources lineSourcesOf(AppDatabase& db, const std::vector<const SettlementAllocations*>& snapshots) {
  std::vector<QString> tabRefs;
  std::vector<QString> cafeteriaRefs;
  std::vector<QString> orderIds;
  // A line with a cafeteria order refers to a cafeteria item, the others to a transaction item, so
  // the references go into two lists and are looked up in two tables.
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
      // An order that is missing, deleted or past the kitchen stages does not enter the set, and
      // its lines then cannot be restocked.
      if (isKitchenOpen(r.at(1).toText())) sources.openOrders.insert(r.at(0).toText());
    }
  });
  return sources;
}

// The lines of a settlement with a snapshot: the snapshot's, with their costs.
std::vector<CorrectableLine> snapshotLines(const SettlementAllocations& snapshot, const LineSources& sources) {
  std::vector<CorrectableLine> lines;
  for (const SettlementLineSnapshot& s : snapshot.lines) {
    // The two zeros are the credited and restocked counters; countCorrections fills them once the
    // correction rows are known.
    CorrectableLine line{s.ref, s.productId, s.name, s.quantity, 0, 0, s.unitPrice, s.net, s.tax, s.restockable,
                         std::nullopt, std::nullopt};
    // For a cafeteria line the order's present status overrides the flag stored in the snapshot:
    // an order that has left the kitchen since the settlement makes its lines non-restockable.
    if (s.cafeteriaOrderId) line.restockable = sources.openOrders.contains(*s.cafeteriaOrderId);
    const QHash<QString, ItemCost>& items = s.cafeteriaOrderId ? sources.cafeteriaItems : sources.tabItems;
    // An item whose row is not found keeps both cost fields empty; it can still be credited, but
    // reversalCost gives no cost for it.
    if (const auto item = items.find(s.ref); item != items.end()) {
      line.totalCostSnapshot = item->totalCostSnapshot;
      line.costBasis = item->costBasis;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

// The lines of a settlement written before snapshots existed, rebuilt from the session's bill.
std::vector<CorrectableLine> rebuiltLines(AppDatabase& db, const TransactionModel& settlement, const QString& sessionId) {
  // Builds two views of the same bill: `charges` and `orders` feed the allocation, `lines` becomes
  // the result. Both carry the item id as reference, which is how the allocated net and tax find
  // their way back at the end.
  std::vector<SettledPosCharge> charges;
  std::vector<SettledCafeteriaOrder> orders;
  std::vector<CorrectableLine> lines;
  for (const TransactionModel& charge : db.transactionsDao().getSessionChargesBySessionId(sessionId)) {
    SettledPosCharge settled{charge.amount, charge.tax, {}};
    for (const TransactionItemModel& item : db.transactionItems().list("WHERE transaction_id = ? ORDER BY rowid", {charge.id})) {
      settled.lines.push_back({item.id, item.total - item.discount, item.tax});
      // Net and tax stand at 0 until the allocation below sets them. Goods of a tab charge count
      // as restockable, while cafeteria goods depend on the kitchen status of their order.
      lines.push_back({item.id, item.productId, item.productName, item.quantity, 0, 0, item.unitPrice, 0, 0, true,
                       item.totalCostSnapshot, item.costBasis});
    }
    charges.push_back(std::move(settled));
  }
  for (const CafeteriaOrderModel& order : db.cafeteriaOrdersDao().getBillableOrdersBySessionId(sessionId)) {
    SettledCafeteriaOrder settled{order.total, {}};
    const bool open = isKitchenOpen(order.status);
    for (const CafeteriaOrderItemModel& item : db.cafeteriaOrderItemsDao().getItemsByOrderId(order.id)) {
      settled.items.emplace_back(item.id, item.total);
      lines.push_back({item.id, item.productId, item.productName, item.quantity, 0, 0, item.unitPrice, 0, 0, open,
                       item.totalCostSnapshot, item.costBasis});
    }
    orders.push_back(std::move(settled));
  }
  // The settlement's own amount and tax go in with the bill, so a line's net and tax come from
  // what was settled and not from the item rows alone.
  const SettlementAllocation allocation = allocateSettlement(settlement.amount, charges, orders, settlement.tax);
  for (CorrectableLine& line : lines) {
    const auto it = allocation.lines.find(line.ref);
    if (it == allocation.lines.end()) continue;
    line.net = it->second.net;
    line.tax = it->second.tax;
  }
  return lines;
}

// A session's state as read with others, or the failure a read of it alone throws.
struct StateRead {
  // After readStates exactly one of `state` and `failure` is set, so a caller may test either.
  QString sessionId;
  std::optional<SettlementState> state;
  std::exception_ptr failure;
};

// Units already credited and restocked per line, from the correction rows' items and their
// "unrestocked=" notes. The items of all the settlements' rows are summed in one query per slice
// of settlements, one row per line and kind of row, however often a settlement was corrected.
void countCorrections(AppDatabase& db, std::vector<StateRead>& reads) {
  std::vector<QString> corrected;
  for (const StateRead& read : reads) {
    if (read.state && !read.state->rows.empty()) corrected.push_back(read.state->settlement.id);
  }
  corrected = distinct(std::move(corrected));
  // `credited` counts units taken off the bill, `restocked` units put back into stock. Item rows
  // of a credit note count in both, those of a reversal only in the second; units credited without
  // stock come from the notes. A credit note that restocked 2 units followed by a reversal
  // returning 1 leaves the line with credited 2 and restocked 3.
  QHash<QString, QHash<QString, int64_t>> credited;
  QHash<QString, QHash<QString, int64_t>> restocked;
  forEachSlice(
      corrected,
      [&](const SqlArgs& args, const std::string& list) {
        // ?1 is the credit note prefix from `leading`, bound ahead of the slice's ids. The third
        // column says whether the key starts with it, and grouping on it keeps credit notes and
        // reversals of the same line apart.
        for (const SqlRow& r : db.select(
                 "SELECT t.original_sale_id, i.original_item_id, substr(t.idempotency_key, 1, length(?1)) = ?1, "
                 "SUM(ABS(i.quantity)) FROM transaction_items i JOIN transactions t ON t.id = i.transaction_id "
                 "WHERE +t.type = 'return' AND t.original_sale_id IN " + list + " AND t.is_deleted = 0 "
                 "AND i.original_item_id IS NOT NULL GROUP BY 1, 2, 3",
                 args)) {
          const QString settlement = r.at(0).toText();
          const QString ref = r.at(1).toText();
          const int64_t units = r.at(3).toInt();
          restocked[settlement][ref] += units;
          // A row without a key gives NULL in that column and counts as restocked only.
          if (!r.at(2).isNull() && r.at(2).toInt() == 1) credited[settlement][ref] += units;
        }
      },
      {kCreditNotePrefix});
  for (StateRead& read : reads) {
    if (!read.state || read.state->rows.empty()) continue;
    SettlementState& state = *read.state;
    // A copy, because the units from the notes are added on top of it. The same settlement may
    // appear again in `reads`, and adding to the shared map would count its notes twice.
    QHash<QString, int64_t> lineCredited = credited.value(state.settlement.id);
    const QHash<QString, int64_t> lineRestocked = restocked.value(state.settlement.id);
    for (const TransactionModel& row : state.rows) {
      const std::optional<QString> token = noteToken(row.notes, QStringLiteral("unrestocked"));
      if (!token) continue;
      for (const QString& piece : token->split(QLatin1Char(','))) {
        // "a:2,b:1" adds 2 to a and 1 to b, the format entriesText writes. A piece of another
        // shape is passed over, and a count that is no number adds 0.
        const QStringList parts = piece.split(QLatin1Char(':'));
        if (parts.size() != 2) continue;
        bool ok = false;
        const qlonglong units = parts[1].toLongLong(&ok);
        lineCredited[parts[0]] += ok ? units : 0;
      }
    }
    for (CorrectableLine& line : state.lines) {
      line.creditedQuantity = lineCredited.value(line.ref, 0);
      line.restockedQuantity = lineRestocked.value(line.ref, 0);
    }
  }
}

// The states of several sessions, read together in a few queries for all of them.
std::vector<StateRead> readStates(AppDatabase& db, const std::vector<QString>& sessionIds) {
  // Answers one entry per id asked, in the order asked, repeats included; the queries themselves
  // run on distinct ids.
  const QHash<QString, TransactionModel> settlements = settlementsOf(db, distinct(sessionIds));
  std::vector<StateRead> reads;
  reads.reserve(sessionIds.size());
  std::vector<QString> settlementIds;
  for (const QString& sessionId : sessionIds) {
    StateRead& read = reads.emplace_back();
    read.sessionId = sessionId;
    const auto found = settlements.find(sessionId);
    if (found == settlements.end()) {
      // The failure is stored and not thrown, so one session without a settlement does not stop
      // the rest; a read of a single session rethrows it.
      read.failure = std::make_exception_ptr(ConflictException(kNoSettlement, QStringLiteral("SETTLEMENT_NOT_FOUND")));
      continue;
    }
    const SettlementSnapshotRead snapshot = SettlementAllocations::readNotes(found->notes, found->id);
    if (snapshot.state == SettlementSnapshotState::unreadable) {
      read.failure = std::make_exception_ptr(
          ConflictException(kUnreadable, QString::fromLatin1(SettlementCorrectionLocalDataSource::kSnapshotUnreadable)));
      continue;
    }
    SettlementState& state = read.state.emplace();
    state.settlement = *found;
    state.allocations = snapshot.allocations;
    state.mixed = state.settlement.paymentMethod == PaymentMethod::mixed;
    settlementIds.push_back(state.settlement.id);
  }

  QHash<QString, std::vector<TransactionModel>> rowsOf;
  for (TransactionModel& row : rowsWhereIn<TransactionModel>(
           db.transactions(), "original_sale_id", distinct(std::move(settlementIds)),
           " AND +type = 'return' AND is_deleted = 0 ORDER BY " + oldestFirst("created_at") + ", rowid")) {
    rowsOf[row.originalSaleId.value_or(QString())].push_back(std::move(row));
  }
  std::vector<const SettlementAllocations*> snapshots;
  // These pointers reach into `reads`, so the vector must not grow or lose entries until
  // lineSourcesOf has returned.
  for (const StateRead& read : reads) {
    if (read.state && read.state->allocations) snapshots.push_back(&*read.state->allocations);
  }
  const LineSources sources = lineSourcesOf(db, snapshots);
  for (StateRead& read : reads) {
    if (!read.state) continue;
    SettlementState& state = *read.state;
    state.rows = rowsOf.value(state.settlement.id);
    state.lines = state.allocations ? snapshotLines(*state.allocations, sources)
                                    : rebuiltLines(db, state.settlement, read.sessionId);
  }
  // Comes last because it reads each state's rows and writes the counters into its lines, and both
  // must be in place.
  countCorrections(db, reads);
  return reads;
}

SettlementState readState(AppDatabase& db, const QString& sessionId) {
  std::vector<StateRead> reads = readStates(db, {sessionId});
  if (reads.front().failure) std::rethrow_exception(reads.front().failure);
  return std::move(*reads.front().state);
}

// Turns one row, or several rows of one correction, into a single entry. `row` gives the id,
// reason and time; the companions add only their amounts and tax, so rows of -700 and -300 show as
// 1,000.
SettlementCorrection correctionOf(const TransactionModel& row, const std::vector<const TransactionModel*>& companions,
                                  bool mixed, const QHash<QString, QString>& names) {
  SettlementCorrection c;
  c.id = row.id;
  c.kind = row.idempotencyKey && row.idempotencyKey->startsWith(kReversalPrefix) ? SettlementCorrectionKind::reversal
                                                                                  : SettlementCorrectionKind::creditNote;
  c.settlementId = row.originalSaleId.value_or(QString());
  c.sessionId = row.sessionId.value_or(QString());
  c.amount = correctionMagnitude(row.amount);
  c.tax = correctionMagnitude(row.tax);
  for (const TransactionModel* other : companions) {
    c.amount += correctionMagnitude(other->amount);
    c.tax += correctionMagnitude(other->tax);
  }
  c.paymentMethod = mixed ? QString(PaymentMethod::mixed) : row.paymentMethod;
  c.reason = noteToken(row.notes, QStringLiteral("reason")).value_or(QString());
  c.employeeId = row.employeeId;
  c.createdAt = row.createdAt;
  if (const auto it = names.find(row.employeeId); it != names.end()) c.actorName = *it;
  return c;
}

// Each row counts towards the corrected totals, but several rows can make up one correction. For a
// mixed settlement they are grouped by the base key of their tender parts; an on-account refund
// row is found through the key of its debt row. `names` may be empty, which leaves the actor names
// unfilled.
SettlementCorrectionSummary summaryOf(const QString& sessionId, const SettlementState& state,
                                      const QHash<QString, QString>& names) {
  SettlementCorrectionSummary s;
  s.sessionId = sessionId;
  s.settlementId = state.settlement.id;
  s.amount = state.settlement.amount;
  s.tax = state.settlement.tax;
  s.paymentMethod = state.settlement.paymentMethod;
  std::map<QString, std::vector<std::pair<int64_t, const TransactionModel*>>> groups;
  for (const TransactionModel& row : state.rows) {
    s.correctedAmount += correctionMagnitude(row.amount);
    s.correctedTax += correctionMagnitude(row.tax);
    if (!state.mixed) continue;
    if (const std::optional<QString> base = tenderPartBaseKey(row.idempotencyKey)) {
      groups[*base].emplace_back(*tenderPartOrdinal(row.idempotencyKey), &row);
    }
  }
  for (auto& [base, group] : groups) {
    std::stable_sort(group.begin(), group.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  for (const TransactionModel& row : state.rows) {
    // Already included: its amount is added as a companion of the debt row, so listing it here too
    // would show one correction twice.
    if (isOnAccountRefundKey(row.idempotencyKey)) continue;
    std::vector<const TransactionModel*> companions;
    const std::optional<QString> base = state.mixed ? tenderPartBaseKey(row.idempotencyKey) : std::nullopt;
    if (base) {
      const auto& group = groups[*base];
      // Parts 1, 2 and 3 of one correction yield one entry, made when the loop reaches the lowest
      // part; the others are passed over here and added as companions.
      if (group.front().second != &row) continue;
      for (size_t i = 1; i < group.size(); ++i) companions.push_back(group[i].second);
    } else if (row.idempotencyKey) {
      const QString refundKey = onAccountRefundIdempotencyKey(*row.idempotencyKey);
      for (const TransactionModel& other : state.rows) {
        if (other.idempotencyKey == refundKey) companions.push_back(&other);
      }
    }
    s.corrections.push_back(correctionOf(row, companions, state.mixed, names));
  }
  for (const CorrectableLine& line : state.lines) {
    // Keeps a line while it can still be credited or put back into stock. With quantity 3,
    // credited 3 and restocked 1, a restockable line stays, since a reversal may return 2 more
    // units.
    if (line.quantity - line.creditedQuantity > 0 || (line.restockable && line.quantity - line.restockedQuantity > 0)) {
      s.lines.push_back(line);
    }
  }
  return s;
}

// ---- Planning ----

struct Entry {
  CorrectableLine line;
  int64_t units = 0;
  LineValuation value;
};

// Amount and tax are positive here and turn negative only when the rows are written. Credit notes
// by lines fill `credited`, reversals fill `returned`, and a credit note for a plain amount leaves
// both empty, so no stock moves.
struct CorrectionPlan {
  int64_t amount = 0;
  int64_t tax = 0;
  std::vector<Entry> credited;
  std::vector<Entry> returned;
};

// Merges repeated references so that limits are checked on their sum: a:1, b:1, a:2 becomes a:3,
// b:1, in order of first appearance. Checked one by one, the two requests for a could each pass
// and together exceed the line.
std::vector<std::pair<QString, int64_t>> byRef(const std::vector<CreditNoteLine>& requests) {
  std::vector<std::pair<QString, int64_t>> out;
  for (const CreditNoteLine& request : requests) {
    if (request.quantity < 1) throw ValidationException(QStringLiteral("الكمية يجب أن تكون موجبة"));
    auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == request.ref; });
    if (it == out.end()) {
      out.emplace_back(request.ref, request.quantity);
    } else {
      it->second += request.quantity;
    }
  }
  return out;
}

// The result points into `lines`, which has to outlive it. Callers pass the whole bill and not the
// summary's shorter list, so a line already used up fails on its quantity rather than as an
// unknown line.
const CorrectableLine& correctableLineOf(const std::vector<CorrectableLine>& lines, const QString& ref) {
  for (const CorrectableLine& line : lines) {
    if (line.ref == ref) return line;
  }
  throw ConflictException(QStringLiteral("هذا البند ليس من بنود الفاتورة المسواة"), QStringLiteral("CREDIT_NOTE_LINE_NOT_FOUND"));
}

const QString kExceeds = QStringLiteral("CREDIT_NOTE_LINE_EXCEEDS_QUANTITY");

}  // namespace

// The defaulted fields let each entry point name only what it uses. A reversal leaves out the
// request id, amount and lines; a credit note leaves `returnedLines` empty.
struct SettlementCorrectionLocalDataSource::Request {
  SettlementCorrectionKind kind = SettlementCorrectionKind::creditNote;
  QString actorId;
  std::optional<std::vector<RefundAllocationEntry>> refundAllocation;
  QString reason;
  QString requestId = {};
  QString sessionId = {};
  std::optional<int64_t> amount = std::nullopt;
  std::optional<std::vector<CreditNoteLine>> lines = std::nullopt;
  std::vector<CreditNoteLine> returnedLines = {};
};

SettlementCorrectionLocalDataSource::SettlementCorrectionLocalDataSource(
    AppDatabase& db, std::shared_ptr<const Clock> clock, std::shared_ptr<const AuditLogger> audit,
    std::shared_ptr<StockMutationPort> stock, std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks)
    : db_(db), clock_(std::move(clock)), audit_(std::move(audit)), stock_(std::move(stock)), hooks_(std::move(hooks)) {}

// Takes the difference of two rounded-down running totals instead of rounding each return. A cost
// of 100 over 3 units gives -33, -33 and -34 for three single returns, as restockedQuantity goes
// from 0 to 2.
std::optional<int64_t> SettlementCorrectionLocalDataSource::reversalCost(const CorrectableLine& line, int64_t units) {
  if (!line.totalCostSnapshot || !line.costBasis || line.quantity < 1) return std::nullopt;
  const __int128 s = correctionMagnitude(*line.totalCostSnapshot);
  const __int128 r = line.restockedQuantity;
  const __int128 q = line.quantity;
  return -static_cast<int64_t>(s * (r + units) / q - s * r / q);
}

namespace {

// The summaries of states read together: the actors' names and the mixed settlements' tender
// parts read once for all; the debt read once per on-account customer.
std::vector<SettlementCorrectionSummary> summariesOf(AppDatabase& db, const std::vector<StateRead>& reads) {
  // Expects reads that have a state: the callers throw or drop the failed ones first. The results
  // stand in the order of `reads`, which getSummaries relies on to pair them by index.
  std::vector<QString> actors;
  std::vector<QString> mixed;
  for (const StateRead& read : reads) {
    for (const TransactionModel& row : read.state->rows) actors.push_back(row.employeeId);
    if (read.state->mixed) mixed.push_back(read.state->settlement.id);
  }
  QHash<QString, QString> names;
  for (const UserModel& user : rowsById<UserModel>(db.users(), distinct(std::move(actors)), " AND is_deleted = 0")) {
    names.insert(user.id, user.username);
  }
  QHash<QString, std::vector<TransactionTenderModel>> partsOf;
  for (TransactionTenderModel& part : rowsWhereIn<TransactionTenderModel>(
           db.transactionTenders(), "transaction_id", distinct(std::move(mixed)), " AND is_deleted = 0 ORDER BY ordinal")) {
    partsOf[part.transactionId].push_back(std::move(part));
  }
  QHash<QString, int64_t> debts;
  std::vector<SettlementCorrectionSummary> out;
  out.reserve(reads.size());
  for (const StateRead& read : reads) {
    const SettlementState& state = *read.state;
    SettlementCorrectionSummary& summary = out.emplace_back(summaryOf(read.sessionId, state, names));
    if (const auto parts = partsOf.find(state.settlement.id); parts != partsOf.end()) {
      // What each part refunded comes from the correction rows: none without them.
      const RefundedPerPart refunded =
          state.rows.empty() ? RefundedPerPart{} : db.transactionTendersDao().refundedPerPart(state.settlement.id);
      for (const TransactionTenderModel& part : *parts) {
        const auto it = refunded.find(part.ordinal);
        summary.tenderParts.push_back({part.ordinal, part.method, part.amount, it == refunded.end() ? 0 : it->second});
      }
    }
    if (state.settlement.paymentMethod == PaymentMethod::onAccount) {
      if (const std::optional<QString> customer = normalizedCustomerId(state.settlement.customerId)) {
        auto debt = debts.find(*customer);
        if (debt == debts.end()) debt = debts.insert(*customer, db.customersDao().currentDebt(*customer));
        summary.customerDebt = *debt;
      }
    }
  }
  return out;
}

}  // namespace

SettlementCorrectionSummary SettlementCorrectionLocalDataSource::getSummary(const QString& sessionId) const {
  std::vector<StateRead> reads = readStates(db_, {sessionId.trimmed()});
  if (reads.front().failure) std::rethrow_exception(reads.front().failure);
  return summariesOf(db_, reads).front();
}

std::map<QString, SettlementCorrectionSummary> SettlementCorrectionLocalDataSource::getSummaries(
    const std::vector<QString>& sessionIds) const {
  std::vector<QString> ids;
  ids.reserve(sessionIds.size());
  for (const QString& id : sessionIds) ids.push_back(id.trimmed());
  std::vector<StateRead> reads = readStates(db_, ids);
  // A session whose summary cannot be read is left out, as a read of it alone would fail.
  std::erase_if(reads, [](const StateRead& read) { return !read.state; });
  std::vector<SettlementCorrectionSummary> summaries = summariesOf(db_, reads);
  std::map<QString, SettlementCorrectionSummary> out;
  for (size_t i = 0; i < reads.size(); ++i) out.insert_or_assign(reads[i].sessionId, std::move(summaries[i]));
  return out;
}


SettlementCorrection SettlementCorrectionLocalDataSource::issueCreditNote(
    const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
    std::optional<int64_t> amount, const std::optional<std::vector<CreditNoteLine>>& lines, const QString& reason,
    const QString& requestId, const QString& sessionId) const {
  if (requestId.trimmed().isEmpty()) throw ValidationException(QStringLiteral("معرف الطلب مطلوب"));
  const bool hasLines = lines && !lines->empty();
  // Equal when both or neither are given, so exactly one of an amount and a non-empty list of
  // lines gets through. An empty list counts as no lines.
  if (amount.has_value() == hasLines) {
    throw ValidationException(QStringLiteral("حدد مبلغ الإشعار أو بنوده، وليس الاثنين معاً"));
  }
  if (reason.trimmed().isEmpty()) {
    throw ValidationException(QStringLiteral("سبب التصحيح مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
  }
  return correct({.kind = SettlementCorrectionKind::creditNote, .actorId = actorId, .refundAllocation = refundAllocation,
                  .reason = reason, .requestId = requestId.trimmed(), .sessionId = sessionId, .amount = amount,
                  .lines = hasLines ? lines : std::nullopt});
}

// Takes no request id: a settlement can be reversed once, and its own id is enough to recognise a
// repeat. An empty `returnedLines` is accepted and reverses the money without moving stock.
SettlementCorrection SettlementCorrectionLocalDataSource::reverseSettlement(
    const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
    const QString& reason, const std::vector<CreditNoteLine>& returnedLines, const QString& sessionId) const {
  if (reason.trimmed().isEmpty()) {
    throw ValidationException(QStringLiteral("سبب التصحيح مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
  }
  return correct({.kind = SettlementCorrectionKind::reversal, .actorId = actorId, .refundAllocation = refundAllocation,
                  .reason = reason, .sessionId = sessionId, .returnedLines = returnedLines});
}

namespace {

CorrectionPlan plan(const SettlementCorrectionLocalDataSource::Request& request,
                    const SettlementCorrectionSummary& summary, const std::vector<CorrectableLine>& lines) {
  CorrectionPlan p;
  // Tax not yet given back; it caps the tax of a credit note by lines and is the whole tax of a
  // reversal.
  const int64_t taxLeft = summary.tax - summary.correctedTax;
  if (request.kind == SettlementCorrectionKind::reversal) {
    // The returned lines decide only what goes back to stock. The money of a reversal is
    // everything still left: with 10,000 settled and 2,500 corrected it is 7,500, whichever goods
    // are listed and even with none.
    for (const auto& [ref, units] : byRef(request.returnedLines)) {
      const CorrectableLine& line = correctableLineOf(lines, ref);
      if (!line.restockable) {
        throw ConflictException(line.name + QStringLiteral(" تم تسليمه ولا يعود للمخزون"),
                                QStringLiteral("RETURNED_LINE_NOT_ELIGIBLE"));
      }
      // Measured against restocked units and not credited ones, so units credited earlier without
      // a return to stock can still be returned here.
      if (units > line.quantity - line.restockedQuantity) {
        throw ConflictException(QStringLiteral("الكمية المرتجعة لـ ") + line.name + QStringLiteral(" أكبر من المتاح"), kExceeds);
      }
      p.returned.push_back({line, units, line.returnFor(units)});
    }
    p.amount = std::max<int64_t>(0, summary.remaining());
    p.tax = std::max<int64_t>(0, taxLeft);
    return p;
  }
  if (request.lines) {
    int64_t taxSum = 0;
    for (const auto& [ref, units] : byRef(*request.lines)) {
      const CorrectableLine& line = correctableLineOf(lines, ref);
      if (units > line.quantity - line.creditedQuantity) {
        throw ConflictException(QStringLiteral("الكمية المطلوبة لـ ") + line.name + QStringLiteral(" أكبر من المتاح"), kExceeds);
      }
      const LineValuation value = line.creditFor(units);
      p.credited.push_back({line, units, value});
      p.amount += value.net + value.tax;
      taxSum += value.tax;
    }
    // The line taxes can add up to more than is left, for instance 15 against 14; the cap keeps
    // the corrected tax within the settlement's tax. The amount is not reduced with it.
    p.tax = std::min(taxSum, taxLeft);
  } else {
    p.amount = request.amount.value_or(0);
    p.tax = summary.taxFor(p.amount);
  }
  // Reached by credit notes only; a reversal has returned above and may carry an amount of 0.
  if (p.amount < 1) throw ValidationException(QStringLiteral("مبلغ الإشعار يجب أن يكون موجباً"));
  if (p.amount > summary.remaining()) {
    throw ConflictException(QStringLiteral("مبلغ الإشعار أكبر من المتبقي من التسوية"),
                            QStringLiteral("CORRECTION_EXCEEDS_REMAINING"));
  }
  return p;
}

struct CorrectionRow {
  QString id;
  int64_t amount = 0;
  int64_t tax = 0;
  QString paymentMethod;
  QString idempotencyKey;
};

// Gives one row per refunded tender part, up to a debt row and a cash row for an on-account
// settlement, and otherwise a single row. The first row gets correctionId, the id that items,
// stock and audit refer to; further rows get ids of their own.
std::vector<CorrectionRow> rowsOf(const CorrectionPlan& p, const QString& correctionId, const QString& key,
                                  const std::vector<RefundPartRow>& parts, const QString& method,
                                  const std::optional<OnAccountCorrectionSplit>& split) {
  std::vector<CorrectionRow> rows;
  if (!parts.empty()) {
    for (const RefundPartRow& part : parts) {
      rows.push_back({rows.empty() ? correctionId : newUuidV4(), part.amount, part.tax, part.method,
                      tenderPartIdempotencyKey(key, part.ordinal)});
    }
    return rows;
  }
  // A reversal of amount 0 skips the split and falls through to a single row of 0, so the
  // correction still leaves a row and its key on record.
  if (split && p.amount != 0) {
    const int64_t whole = split->debtPart + split->moneyPart;
    // The tax is shared in proportion and the cash row takes the rest, so rounding loses nothing:
    // a tax of 100 on 700 of debt and 301 of money gives 69 and 31. The product is formed in 128
    // bits to keep it from overflowing.
    const int64_t debtTax =
        whole == 0 ? 0 : static_cast<int64_t>(static_cast<__int128>(p.tax) * split->debtPart / whole);
    if (split->debtPart > 0) {
      rows.push_back({correctionId, split->debtPart, split->moneyPart > 0 ? debtTax : p.tax,
                      QString(PaymentMethod::onAccount), key});
    }
    if (split->moneyPart > 0) {
      const bool afterDebt = !rows.empty();
      // The first row keeps `key`, so a retry finds it by plain lookup. A cash row after a debt
      // row takes the derived refund key, through which summaryOf joins the two; without a debt
      // part the cash row is itself the first.
      rows.push_back({afterDebt ? newUuidV4() : correctionId, split->moneyPart, afterDebt ? p.tax - debtTax : p.tax,
                      QString(PaymentMethod::cash), afterDebt ? onAccountRefundIdempotencyKey(key) : key});
    }
    return rows;
  }
  rows.push_back({correctionId, p.amount, p.tax, method, key});
  return rows;
}

// Writes "ref:units" pairs joined by commas, the format countCorrections reads back.
QString entriesText(const std::vector<const Entry*>& entries) {
  QStringList pieces;
  for (const Entry* e : entries) pieces << e->line.ref + QLatin1Char(':') + QString::number(e->units);
  return pieces.join(QLatin1Char(','));
}

OrderedJson auditLine(const Entry& e, bool restocked) {
  OrderedJson line = OrderedJson::object();
  line["source_line_ref"] = e.line.ref;
  line["product_id"] = e.line.productId;
  line["quantity"] = e.units;
  line["restocked"] = restocked;
  return line;
}

}  // namespace

// Carries out both commands. The order of the checks matters: an earlier correction is looked for
// before the remaining amount, so a retry of a credit note that used up the settlement gets its
// result and not an error.
SettlementCorrection SettlementCorrectionLocalDataSource::correct(const Request& request) const {
  const QString actor = request.actorId.trimmed();
  const QString reason = request.reason.trimmed();
  const QString sessionId = request.sessionId.trimmed();
  const bool reversal = request.kind == SettlementCorrectionKind::reversal;
  return db_.transaction([&] {
    requireActorPermissionNow(db_, actor, Permission::reverseSettlement);
    const SettlementState state = readState(db_, sessionId);
    const SettlementCorrectionSummary summary = summaryOf(sessionId, state, {});
    const TransactionModel& settlement = state.settlement;
    // A settlement has one reversal key, so a second reversal finds the first. Credit notes get a
    // key per request id, so several can exist and only a repeat of the same request is matched.
    const QString key = reversal ? settlementReversalIdempotencyKey(settlement.id)
                                 : settlementCreditNoteIdempotencyKey(settlement.id, request.requestId);

    // A request already written: a reversal may not run twice; a credit note is found again.
    std::optional<TransactionModel> earlier = db_.transactionsDao().getTransactionByIdempotencyKey(key);
    // Rows of a mixed settlement carry the key with a part ordinal, so the plain lookup can miss
    // them. The loop looks for rows whose base key is `key` and keeps the lowest ordinal, the row
    // summaryOf uses to stand for the correction.
    if (!earlier && state.mixed) {
      std::optional<int64_t> lowest;
      for (const TransactionModel& row : state.rows) {
        if (tenderPartBaseKey(row.idempotencyKey) != key) continue;
        const int64_t ordinal = *tenderPartOrdinal(row.idempotencyKey);
        if (!lowest || ordinal < *lowest) {
          lowest = ordinal;
          earlier = row;
        }
      }
    }
    if (earlier) {
      if (reversal) {
        throw ConflictException(QStringLiteral("تم عكس هذه التسوية من قبل"), QStringLiteral("SETTLEMENT_ALREADY_REVERSED"));
      }
      for (const SettlementCorrection& c : summary.corrections) {
        // The summary's entry is preferred because it includes the amounts of the companion rows,
        // which the single row below would lack.
        if (c.id == earlier->id) return c;
      }
      return correctionOf(*earlier, {}, state.mixed, {});
    }

    if (summary.remaining() <= 0) {
      // With no money left a reversal may still go ahead when there is something else to undo: a
      // settlement of 0, or a loyalty redemption or package usage named in the snapshot, which the
      // hooks receive. A credit note is refused in each of these cases.
      const bool otherPartsToUndo =
          settlement.amount == 0 ||
          (state.allocations && (state.allocations->loyaltyRedeemEntryId || !state.allocations->packageUsageEntryIds.empty()));
      if (!reversal || !otherPartsToUndo) {
        throw ConflictException(QStringLiteral("لا يوجد رصيد متبقٍ قابل للتصحيح في هذه التسوية"),
                                QStringLiteral("SETTLEMENT_NOTHING_LEFT"));
      }
    }
    const CorrectionPlan p = plan(request, summary, state.lines);

    std::optional<OnAccountCorrectionSplit> split;
    if (settlement.paymentMethod == PaymentMethod::onAccount) {
      split = CreditGuard(db_, clock_).splitCorrection(p.amount, settlement.customerId);
    }
    const std::optional<ShiftModel> shift = db_.shiftsDao().getCurrentOpenShift();
    std::vector<RefundPartRow> parts;
    if (state.mixed && p.amount > 0) parts = resolveRefundParts(db_, request.refundAllocation, settlement.id, p.amount, p.tax);
    // Cash goes out in three cases: a cash settlement with a positive amount, the money part of an
    // on-account correction, or a tender part refunded in cash. Only then must a shift be open;
    // other corrections record the shift if there is one.
    bool cashOut = (settlement.paymentMethod == PaymentMethod::cash && p.amount > 0) || (split && split->moneyPart > 0);
    for (const RefundPartRow& part : parts) cashOut = cashOut || part.method == PaymentMethod::cash;
    if (cashOut && !shift) {
      throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"), QStringLiteral("NO_OPEN_SHIFT"));
    }

    const QString correctionId = newUuidV4();
    const DateTime now = clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
    // Both lists point into `p`, which is const and lives to the end of the transaction body.
    // Returned lines need no test here, as plan has already refused those that are not
    // restockable.
    std::vector<const Entry*> toStock;
    std::vector<const Entry*> unrestocked;
    for (const Entry& e : p.credited) (e.line.restockable ? toStock : unrestocked).push_back(&e);
    for (const Entry& e : p.returned) toStock.push_back(&e);

    // The notes: every row carries them; only the first names the lines credited without stock.
    QStringList head{QString(NoteTag::settlementCorrection).chopped(1),
                     QStringLiteral("kind=") + (reversal ? QStringLiteral("reversal") : QStringLiteral("credit_note")),
                     QStringLiteral("session_id=") + sessionId, QStringLiteral("settlement_id=") + settlement.id};
    // noteToken cuts the notes at each "|", so the free text goes through sanitizeNoteField before
    // it joins the other fields.
    const QString reasonField = QStringLiteral("reason=") + sanitizeNoteField(reason);
    QStringList firstNotes = head;
    // Only the first row names these units. countCorrections adds up the notes of all rows, so
    // "a:2" repeated on two tender rows would count as 4 units.
    if (!unrestocked.empty()) firstNotes << QStringLiteral("unrestocked=") + entriesText(unrestocked);
    firstNotes << reasonField;
    const QString otherNotes = QStringList(head + QStringList{reasonField}).join(QLatin1Char('|'));

    const std::vector<CorrectionRow> rows = rowsOf(p, correctionId, key, parts, settlement.paymentMethod, split);
    std::vector<QString> rowIds;
    for (const CorrectionRow& row : rows) {
      TransactionsCompanion insert = TransactionsCompanion::insert(row.id, QString(TransactionType::returnType), -row.amount,
                                                                   row.paymentMethod, actor, now, now);
      insert.discount = int64_t{0};
      insert.tax = -row.tax;
      insert.idempotencyKey = std::optional<QString>(row.idempotencyKey);
      insert.sessionId = std::optional<QString>(sessionId);
      insert.shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
      insert.originalSaleId = std::optional<QString>(settlement.id);
      insert.customerId = settlement.customerId;
      insert.notes = std::optional<QString>(rowIds.empty() ? firstNotes.join(QLatin1Char('|')) : otherNotes);
      db_.transactionsDao().insertTransaction(insert);
      rowIds.push_back(row.id);
    }

    if (!toStock.empty()) {
      if (!stock_) throw std::logic_error("settlement corrections need the stock port");
      StockLineMutationBatch batch;
      batch.referenceType = QStringLiteral("settlement_correction");
      batch.referenceId = correctionId;
      batch.direction = StockDirection::inbound;
      batch.movementType = QStringLiteral("return");
      batch.performedBy = actor;
      batch.reason = QStringLiteral("تصحيح تسوية جلسة");
      std::vector<QString> itemIds;
      std::vector<std::optional<int64_t>> costs;
      for (const Entry* e : toStock) {
        // The item ids are made before the stock call, because the outcome is looked up by them
        // and the item rows are then written under the same ids.
        itemIds.push_back(newUuidV4());
        costs.push_back(reversalCost(e->line, e->units));
        // reversalCost gives the negative value stored on the item row; the inbound batch takes it
        // as positive, so -33 goes in as 33.
        batch.lines.push_back({itemIds.back(), e->line.productId, e->units, false,
                               costs.back() ? std::optional<int64_t>(-*costs.back()) : std::nullopt, e->line.costBasis});
      }
      const StockLineMutationOutcome outcome = applyStockLineMutations(*stock_, batch);
      std::vector<TransactionItemsCompanion> items;
      for (size_t i = 0; i < toStock.size(); ++i) {
        const Entry& e = *toStock[i];
        TransactionItemsCompanion item = TransactionItemsCompanion::insert(
            itemIds[i], correctionId, e.line.productId, e.line.name, -e.units, e.line.unitPrice, -e.value.net, now);
        item.discount = int64_t{0};
        item.tax = -e.value.tax;
        item.originalItemId = std::optional<QString>(e.line.ref);
        // A cost is recorded only when stock reports the line as restored and both cost and basis
        // are known. Otherwise both fields stay empty, so a cost is not stored without its basis.
        const bool known = requireRestoreDisposition(outcome.restoreDispositions, itemIds[i]) ==
                               StockRestoreDisposition::restored &&
                           costs[i].has_value() && e.line.costBasis.has_value();
        item.totalCostSnapshot = known ? costs[i] : std::nullopt;
        item.costBasis = known ? e.line.costBasis : std::nullopt;
        items.push_back(std::move(item));
      }
      db_.transactionItemsDao().insertTransactionItems(items);
    }

    SettlementCorrection correction;
    correction.id = correctionId;
    correction.kind = request.kind;
    correction.settlementId = settlement.id;
    correction.sessionId = sessionId;
    correction.amount = p.amount;
    correction.tax = p.tax;
    correction.paymentMethod = settlement.paymentMethod;
    correction.reason = reason;
    correction.employeeId = actor;
    correction.createdAt = now;
    if (const std::optional<UserModel> user = db_.usersDao().getUserById(actor)) correction.actorName = user->username;
    for (const Entry& e : p.credited) correction.lines.push_back({e.line.name, e.units, e.line.unitPrice, e.line.restockable});

    AuditLogger::SettlementCorrection event;
    event.correctionId = correctionId;
    event.kind = reversal ? QStringLiteral("full") : QStringLiteral("partial");
    event.sessionId = sessionId;
    event.settlementId = settlement.id;
    event.amountPiastres = p.amount;
    event.taxPiastres = p.tax;
    event.paymentMethod = settlement.paymentMethod;
    event.reason = reason;
    for (const Entry& e : p.credited) event.lines.push_back(auditLine(e, e.line.restockable));
    for (const Entry& e : p.returned) event.lines.push_back(auditLine(e, true));
    event.restocked = !toStock.empty();
    // The summary was read before the new rows were written, so it still gives the earlier status;
    // the later one is worked out from the amount of the plan.
    event.statusBefore = settlementCorrectionStatusName(summary.status());
    event.statusAfter = settlementCorrectionStatusName(summary.statusAfter(p.amount));
    event.userId = actor;
    audit_->logSettlementCorrection(event);

    const SettlementCorrectionContext context{correction, state.allocations, rowIds};
    // The hooks run last, still inside the transaction, so they find rows, items and stock already
    // written. The row ids are in the order written, the correction's own id first.
    for (const std::shared_ptr<SettlementCorrectionHook>& hook : hooks_) hook->afterCorrection(context);
    return correction;
  });
}

}  // namespace orvanta
