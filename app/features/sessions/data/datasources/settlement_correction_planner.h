#pragma once

#include "core/database/ledgers/transaction_rows_writer.h"
#include "core/database/refund_tender_parts.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/utils/audit_logger.h"
#include "core/utils/ordered_json.h"
#include "features/customers/domain/entities/customer_credit.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"
#include "features/sessions/data/datasources/session_planner.h"
#include "features/sessions/data/datasources/settlement_correction_local_data_source.h"
#include "core/database/ledgers/settlement_allocations.h"
#include "features/sessions/domain/entities/settlement_correction.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

namespace orvanta {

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

// One read of a settlement with everything a summary or a correction starts from.
struct SettlementState {
  TransactionModel settlement;
  std::optional<SettlementAllocations> allocations;
  std::vector<TransactionModel> rows;  // its correction rows, oldest first
  std::vector<CorrectableLine> lines;  // every line of the bill, with the counters of the rows
  bool mixed = false;
};

// A session's state as read with others, or the failure a read of it alone throws.
struct StateRead {
  QString sessionId;
  std::optional<SettlementState> state;
  std::exception_ptr failure;
};

// The cost snapshot and basis of an item line.
struct ItemCost {
  std::optional<int64_t> totalCostSnapshot;
  std::optional<QString> costBasis;
};

// What the snapshot lines of the settlements read together: their items' costs and whether
// each cafeteria order can still take its items back.
struct LineSources {
  QHash<QString, ItemCost> tabItems;
  QHash<QString, ItemCost> cafeteriaItems;
  QSet<QString> openOrders;
};

// Units already credited and restocked per line ref, from the items of a settlement's rows.
struct CorrectedUnits {
  QHash<QString, int64_t> credited;
  QHash<QString, int64_t> restocked;
};

// A correction's computations over the state read before: the checks, the amounts and the rows
// it writes, its record and its audit event. No database. Amounts are positive piastres here,
// negated in the rows written.
class SettlementCorrectionPlanner {
 public:
  SettlementCorrectionPlanner() = delete;

  static const QString kCreditNotePrefix;  // "settlement-credit-note:"

  // One line of a correction: the bill line, the units and their worth.
  struct Entry {
    CorrectableLine line;
    int64_t units = 0;
    LineValuation value;
  };
  struct Plan {
    int64_t amount = 0;
    int64_t tax = 0;
    std::vector<Entry> credited;
    std::vector<Entry> returned;
  };
  // One "return" row before it is written.
  struct CorrectionRow {
    QString id;
    int64_t amount = 0;
    int64_t tax = 0;
    QString paymentMethod;
    QString idempotencyKey;
  };

  [[nodiscard]] static std::vector<QString> distinct(std::vector<QString> values);
  // The cost of `units` more returned units of `line`, negative; none without a cost snapshot or
  // basis. Successive returns of one line add up to its whole cost (products in 128 bits).
  [[nodiscard]] static std::optional<int64_t> reversalCost(const CorrectableLine& line, int64_t units);

  // ---- Reading ----
  // The lines of a settlement with a snapshot: the snapshot's, with their costs.
  [[nodiscard]] static std::vector<CorrectableLine> snapshotLines(const SettlementAllocations& snapshot,
                                                                  const LineSources& sources);
  // The lines of a settlement written before snapshots existed, its amount and tax spread again
  // over the session's tab as stored today.
  [[nodiscard]] static std::vector<CorrectableLine> rebuiltLines(const TransactionModel& settlement,
                                                                 const StoredBill& bill);
  // The counters of the state's lines: the units of its rows' items, plus the "unrestocked="
  // units its rows' notes name as credited.
  static void countCorrections(SettlementState& state, const CorrectedUnits& units);
  // The state of a settlement found for the session, or the failure of an unreadable snapshot.
  static void startState(StateRead& read, const TransactionModel& settlement);
  [[nodiscard]] static SettlementCorrection correctionOf(const TransactionModel& row,
                                                         const std::vector<const TransactionModel*>& companions,
                                                         bool mixed, const QHash<QString, QString>& names);
  [[nodiscard]] static SettlementCorrectionSummary summaryOf(const QString& sessionId, const SettlementState& state,
                                                             const QHash<QString, QString>& names);

  // ---- Correcting ----
  // A mixed settlement's part row written under `key` with the lowest ordinal.
  [[nodiscard]] static std::optional<TransactionModel> earliestPartRow(const SettlementState& state, const QString& key);
  // The answer to a request already written: a reversal may not run twice; a credit note is
  // found again.
  [[nodiscard]] static SettlementCorrection repeated(const SettlementCorrectionLocalDataSource::Request& request,
                                                     const SettlementCorrectionSummary& summary,
                                                     const SettlementState& state, const TransactionModel& earlier);
  // Nothing left in money: only a reversal that still has points or minutes to undo goes on.
  static void requireSomethingLeft(const SettlementCorrectionLocalDataSource::Request& request,
                                   const SettlementCorrectionSummary& summary, const SettlementState& state);
  [[nodiscard]] static Plan plan(const SettlementCorrectionLocalDataSource::Request& request,
                                 const SettlementCorrectionSummary& summary, const std::vector<CorrectableLine>& lines);
  // Whether the correction pays money out of the drawer, which needs an open shift.
  [[nodiscard]] static bool paysCashOut(const TransactionModel& settlement, const Plan& plan,
                                        const std::optional<OnAccountCorrectionSplit>& split,
                                        const std::vector<RefundPartRow>& parts);
  // The rows by how the settlement was paid: one per tender part of a mixed one; the debt part
  // then the cash part of an on-account one; else one row.
  [[nodiscard]] static std::vector<CorrectionRow> rowsOf(const Plan& plan, const QString& correctionId, const QString& key,
                                                         const std::vector<RefundPartRow>& parts, const QString& method,
                                                         const std::optional<OnAccountCorrectionSplit>& split);
  // The entries going back to stock (returned lines, and credited lines that may) and those
  // credited without stock, in plan order.
  [[nodiscard]] static std::pair<std::vector<const Entry*>, std::vector<const Entry*>> stockSplit(const Plan& plan);
  // The journal rows: every row carries the notes; only the first names the lines credited
  // without stock.
  [[nodiscard]] static std::vector<TransactionRow> journalRows(const SettlementCorrectionLocalDataSource::Request& request,
                                                               const std::vector<CorrectionRow>& rows,
                                                               const TransactionModel& settlement,
                                                               const std::vector<const Entry*>& unrestocked,
                                                               const std::optional<QString>& shiftId, const DateTime& now);
  // The stock going back, each item line with a new id and its restore cost.
  [[nodiscard]] static StockLineMutationBatch stockBatch(const std::vector<const Entry*>& toStock,
                                                         const QString& correctionId, const QString& actor);
  // The item rows of the stock going back; a cost only where the stock was restored at a known cost.
  [[nodiscard]] static std::vector<TransactionItemRow> itemRows(const std::vector<const Entry*>& toStock,
                                                                const StockLineMutationBatch& batch,
                                                                const StockLineMutationOutcome& outcome,
                                                                const QString& correctionId, const DateTime& now);
  [[nodiscard]] static SettlementCorrection written(const SettlementCorrectionLocalDataSource::Request& request,
                                                    const QString& correctionId, const TransactionModel& settlement,
                                                    const Plan& plan, const DateTime& now);
  [[nodiscard]] static AuditLogger::SettlementCorrection auditEvent(
      const SettlementCorrectionLocalDataSource::Request& request, const QString& correctionId,
      const TransactionModel& settlement, const SettlementCorrectionSummary& summary, const Plan& plan, bool restocked);
};

}  // namespace orvanta
