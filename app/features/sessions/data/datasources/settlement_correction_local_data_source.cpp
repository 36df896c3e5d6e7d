/*
 * Offers the read and write sides of settlement corrections and leaves the details to three
 * helpers: a reader for the database state, a planner for the decisions and a writer for the rows.
 * Both commands check their input, build a Request and meet in correct, which runs in one
 * transaction. There the permission, the state, a possible repeat, the remaining amount, the plan
 * and the open shift come first; the rows, stock, items, audit entry and hooks follow.
 */
#include "features/sessions/data/datasources/settlement_correction_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/refund_tender_parts.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "features/customers/domain/services/credit_guard.h"
#include "features/inventory/data/datasources/stock_line_mutations.h"
#include "features/sessions/data/datasources/settlement_correction_planner.h"
#include "features/sessions/data/datasources/settlement_correction_reader.h"
#include "features/sessions/data/datasources/settlement_correction_writer.h"
#include "core/database/ledgers/settlement_correction_hook.h"
#include "core/utils/text_validation.h"

namespace orvanta {

SettlementCorrectionLocalDataSource::SettlementCorrectionLocalDataSource(
    AppDatabase& db, std::shared_ptr<const Clock> clock, std::shared_ptr<const AuditLogger> audit,
    std::shared_ptr<StockMutationPort> stock, std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks)
    : db_(db), clock_(std::move(clock)), audit_(std::move(audit)), stock_(std::move(stock)), hooks_(std::move(hooks)) {}

std::optional<int64_t> SettlementCorrectionLocalDataSource::reversalCost(const CorrectableLine& line, int64_t units) {
  return SettlementCorrectionPlanner::reversalCost(line, units);
}

SettlementCorrectionSummary SettlementCorrectionLocalDataSource::getSummary(const QString& sessionId) const {
  const SettlementCorrectionReader reader(db_);
  std::vector<StateRead> reads = reader.readStates({sessionId.trimmed()}, SettlementCorrectionReader::Rows::forSummary);
  // The reader keeps a failure as data; for a single session it is rethrown here, whereas
  // getSummaries drops the entry.
  if (reads.front().failure) std::rethrow_exception(reads.front().failure);
  return reader.summaries(reads).front();
}

std::map<QString, SettlementCorrectionSummary> SettlementCorrectionLocalDataSource::getSummaries(
    const std::vector<QString>& sessionIds) const {
  const SettlementCorrectionReader reader(db_);
  std::vector<QString> ids;
  ids.reserve(sessionIds.size());
  for (const QString& id : sessionIds) ids.push_back(id.trimmed());
  std::vector<StateRead> reads = reader.readStates(ids, SettlementCorrectionReader::Rows::forSummary);
  // A session whose summary cannot be read is left out, as a read of it alone would fail.
  std::erase_if(reads, [](const StateRead& read) { return !read.state; });
  std::vector<SettlementCorrectionSummary> summaries = reader.summaries(reads);
  std::map<QString, SettlementCorrectionSummary> out;
  // `summaries` is paired with `reads` by index, so failed reads have to be erased before the
  // summaries are built. Ids that become equal by trimming share one map entry.
  for (size_t i = 0; i < reads.size(); ++i) out.insert_or_assign(reads[i].sessionId, std::move(summaries[i]));
  return out;
}

SettlementCorrection SettlementCorrectionLocalDataSource::issueCreditNote(
    const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
    std::optional<int64_t> amount, const std::optional<std::vector<CreditNoteLine>>& lines, const QString& reason,
    const QString& requestId, const QString& sessionId) const {
  if (requestId.trimmed().isEmpty()) throw ValidationException(QStringLiteral("معرف الطلب مطلوب"));
  const bool hasLines = lines && !lines->empty();
  // Equal when both or neither are given: the note must name either an amount or a non-empty list
  // of lines. An amount together with an empty list passes as a note for an amount.
  if (amount.has_value() == hasLines) {
    throw ValidationException(QStringLiteral("حدد مبلغ الإشعار أو بنوده، وليس الاثنين معاً"));
  }
  if (reason.trimmed().isEmpty()) {
    throw ValidationException(QStringLiteral("سبب التصحيح مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
  }
  // The request id is trimmed because it becomes part of the idempotency key; a stray space would
  // make a retry look like a new request.
  return correct({.kind = SettlementCorrectionKind::creditNote, .actorId = actorId, .refundAllocation = refundAllocation,
                  .reason = reason, .requestId = requestId.trimmed(), .sessionId = sessionId, .amount = amount,
                  .lines = hasLines ? lines : std::nullopt});
}

SettlementCorrection SettlementCorrectionLocalDataSource::reverseSettlement(
    const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
    const QString& reason, const std::vector<CreditNoteLine>& returnedLines, const QString& sessionId) const {
  if (reason.trimmed().isEmpty()) {
    throw ValidationException(QStringLiteral("سبب التصحيح مطلوب"), QStringLiteral("VOID_REASON_REQUIRED"));
  }
  // No request id is passed on, since the key of a reversal is built from the settlement's id
  // alone.
  return correct({.kind = SettlementCorrectionKind::reversal, .actorId = actorId, .refundAllocation = refundAllocation,
                  .reason = reason, .sessionId = sessionId, .returnedLines = returnedLines});
}

SettlementCorrection SettlementCorrectionLocalDataSource::correct(const Request& asked) const {
  Request request = asked;
  request.actorId = asked.actorId.trimmed();
  request.reason = asked.reason.trimmed();
  // Checked on the trimmed text and before the transaction opens, so a refused reason costs no
  // database work.
  refuseControlCharacters(request.reason, QStringLiteral("سبب التصحيح"), TextLines::multi);
  request.sessionId = asked.sessionId.trimmed();
  const QString& actor = request.actorId;
  const bool reversal = request.kind == SettlementCorrectionKind::reversal;
  return db_.transaction([&] {
    requireActorPermissionNow(db_, actor, Permission::reverseSettlement);
    const SettlementCorrectionReader reader(db_);
    const SettlementState state = reader.readState(request.sessionId);
    const SettlementCorrectionSummary summary = SettlementCorrectionPlanner::summaryOf(request.sessionId, state, {});
    const TransactionModel& settlement = state.settlement;
    // The reversal key is the same each time for one settlement, so a second reversal meets the
    // first. A credit note adds its request id, so one settlement can have several notes.
    const QString key = reversal ? settlementReversalIdempotencyKey(settlement.id)
                                 : settlementCreditNoteIdempotencyKey(settlement.id, request.requestId);

    // A request already written.
    std::optional<TransactionModel> earlier = reader.transactionByIdempotencyKey(key);
    // The plain lookup may find nothing for a mixed settlement, whose rows are keyed by tender
    // part, so the rows already read are searched as well.
    if (!earlier && state.mixed) earlier = SettlementCorrectionPlanner::earliestPartRow(state, key);
    if (earlier) return SettlementCorrectionPlanner::repeated(request, summary, state, *earlier);

    // Has to follow the repeat check: a retry of a note that used up the settlement would
    // otherwise be refused here for lack of a remainder, and never reach the answer for a repeated
    // request.
    SettlementCorrectionPlanner::requireSomethingLeft(request, summary, state);
    const SettlementCorrectionPlanner::Plan p = SettlementCorrectionPlanner::plan(request, summary, state.lines);

    std::optional<OnAccountCorrectionSplit> split;
    if (settlement.paymentMethod == PaymentMethod::onAccount) {
      split = CreditGuard(db_, clock_).splitCorrection(p.amount, settlement.customerId);
    }
    const std::optional<ShiftModel> shift = reader.currentOpenShift();
    std::vector<RefundPartRow> parts;
    if (state.mixed && p.amount > 0) parts = resolveRefundParts(db_, request.refundAllocation, settlement.id, p.amount, p.tax);
    // A shift is demanded only when cash goes out. Other corrections go ahead without one and are
    // then written with no shift id.
    if (SettlementCorrectionPlanner::paysCashOut(settlement, p, split, parts) && !shift) {
      throw DatabaseException(QStringLiteral("لا توجد وردية مفتوحة. افتح وردية قبل أي حركة نقدية"), QStringLiteral("NO_OPEN_SHIFT"));
    }

    // The same id is handed to the rows, the stock batch, the item rows and the audit event, which
    // ties them together.
    const QString correctionId = newUuidV4();
    const DateTime now = clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
    const auto [toStock, unrestocked] = SettlementCorrectionPlanner::stockSplit(p);

    const SettlementCorrectionWriter writer(db_);
    const std::optional<QString> shiftId = shift ? std::optional<QString>(shift->id) : std::nullopt;
    const std::vector<QString> rowIds = writer.writeRows(SettlementCorrectionPlanner::journalRows(
        request, SettlementCorrectionPlanner::rowsOf(p, correctionId, key, parts, settlement.paymentMethod, split),
        settlement, unrestocked, shiftId, now));

    if (!toStock.empty()) {
      if (!stock_) throw std::logic_error("settlement corrections need the stock port");
      const StockLineMutationBatch batch = SettlementCorrectionPlanner::stockBatch(toStock, correctionId, actor);
      // The stock call comes before the item rows because itemRows takes its outcome as input.
      const StockLineMutationOutcome outcome = applyStockLineMutations(*stock_, batch);
      writer.writeItems(SettlementCorrectionPlanner::itemRows(toStock, batch, outcome, correctionId, now));
    }

    SettlementCorrection correction = SettlementCorrectionPlanner::written(request, correctionId, settlement, p, now);
    correction.actorName = reader.username(actor);
    audit_->logSettlementCorrection(
        SettlementCorrectionPlanner::auditEvent(request, correctionId, settlement, summary, p, !toStock.empty()));

    // The hooks run last, still inside the transaction, so they find the rows, items and stock
    // already written and receive the ids of those rows.
    const SettlementCorrectionContext context{correction, state.allocations, rowIds};
    for (const std::shared_ptr<SettlementCorrectionHook>& hook : hooks_) hook->afterCorrection(context);
    return correction;
  });
}

}  // namespace orvanta
