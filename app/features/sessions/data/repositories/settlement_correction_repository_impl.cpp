/*
 * Reads settlement correction summaries and writes corrections, either credit notes or reversals.
 * Both commands pass a small body to run, which executes it on a local data source inside a worker
 * request, then queues the stored correction for synchronisation and starts its receipt; the
 * summaries stop after the worker request. Each request builds its own data source from copies of
 * the repository's shared pointers, and reads and commands share one failure map.
 */
#include "features/sessions/data/repositories/settlement_correction_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/error/exceptions.h"
#include "core/error/future_result.h"
#include "features/sessions/data/repositories/command_failure.h"
#include "core/services/sync_queue.h"
#include "core/utils/continuation_context.h"
#include "core/utils/logger.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/sessions/data/datasources/settlement_correction_local_data_source.h"
#include "core/database/ledgers/settlement_correction_hook.h"
#include "features/sessions/domain/services/settlement_correction_receipt_builder.h"

#include <QObject>

namespace orvanta {

namespace {

// The one mapping of what a correction or its summary threw. Programming errors pass on.
const FailureMap kCorrectionFailures = commandFailures(QStringLiteral("تعذر تنفيذ التصحيح. حاول مرة أخرى"),
                                                       QStringLiteral("Unexpected settlement correction error"));

// Queues the receipt and sets it printing; true once it is on its way. The correction does not
// wait for the printer: the dispatcher keeps how the print ends for the screen that made it, and a
// failed job stays in the print queue for a retry.
bool printReceipt(const std::shared_ptr<PrintJobRepository>& printJobs,
                  const std::shared_ptr<ReceiptPrintDispatcher>& dispatcher, const SettlementCorrection& correction) {
  try {
    // Without a print repository or a dispatcher nothing can be printed, and the caller reports
    // that as a receipt that did not start.
    if (!printJobs || !dispatcher) return false;
    const ReceiptDocument receipt = SettlementCorrectionReceiptBuilder::build(correction);
    const QString type = QStringLiteral("settlement_correction");
    // queueReceipt runs first, as an argument, so the job is queued before the dispatcher is asked
    // to print it. Both calls get the same type and correction id, the pair under which the
    // print's outcome is looked up later.
    dispatcher->printQueued(printJobs->queueReceipt(receipt, correction.id, type), type, correction.id);
    return true;
  } catch (...) {
    // Exceptions stop here because the correction is already stored; one escaping into the
    // continuation would keep the caller from getting its successful result.
    Logger::warning(QStringLiteral("Failed to print settlement correction receipt: ") + errorText(std::current_exception()));
    return false;
  }
}

}  // namespace

SettlementCorrectionRepositoryImpl::SettlementCorrectionRepositoryImpl(
    std::shared_ptr<AppDatabase> database, std::shared_ptr<const AuditLogger> audit,
    std::shared_ptr<StockMutationPort> stock, std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks,
    std::shared_ptr<SyncQueue> syncQueue, std::shared_ptr<PrintJobRepository> printJobs,
    std::shared_ptr<ReceiptPrintDispatcher> dispatcher, std::shared_ptr<const Clock> clock)
    : database_(std::move(database)),
      audit_(std::move(audit)),
      stock_(std::move(stock)),
      hooks_(std::move(hooks)),
      syncQueue_(std::move(syncQueue)),
      printJobs_(std::move(printJobs)),
      dispatcher_(std::move(dispatcher)),
      clock_(std::move(clock)),
      context_(std::make_unique<QObject>()) {}

SettlementCorrectionRepositoryImpl::~SettlementCorrectionRepositoryImpl() = default;

Future<SettlementCorrectionSummary> SettlementCorrectionRepositoryImpl::getSummary(const QString& sessionId) {
  return runRepositoryOperation<SettlementCorrectionSummary>(
      *database_, kCorrectionFailures,
      [sessionId, clock = clock_, audit = audit_, stock = stock_, hooks = hooks_](AppDatabase& d) {
        return SettlementCorrectionLocalDataSource(d, clock, audit, stock, hooks).getSummary(sessionId);
      });
}

Future<std::map<QString, SettlementCorrectionSummary>> SettlementCorrectionRepositoryImpl::getSummaries(
    const std::vector<QString>& sessionIds) {
  // One worker request covers the whole list of ids, which is copied because the caller's vector
  // may be gone when the worker runs.
  return runRepositoryOperation<std::map<QString, SettlementCorrectionSummary>>(
      *database_, kCorrectionFailures,
      [sessionIds, clock = clock_, audit = audit_, stock = stock_, hooks = hooks_](AppDatabase& d) {
        return SettlementCorrectionLocalDataSource(d, clock, audit, stock, hooks).getSummaries(sessionIds);
      });
}

// Shared path of both commands. Body receives a temporary data source by const reference and
// returns the SettlementCorrection it wrote; it must be callable as const, since the lambda that
// holds it is not mutable. The template can be defined in this source file because its callers are
// here too.
template <class Body>
Future<SettlementCorrectionResult> SettlementCorrectionRepositoryImpl::run(Body body) {
  Future<SettlementCorrection> written = runRepositoryOperation<SettlementCorrection>(
      *database_, kCorrectionFailures,
      [body = std::move(body), clock = clock_, audit = audit_, stock = stock_, hooks = hooks_](AppDatabase& d) {
        return body(SettlementCorrectionLocalDataSource(d, clock, audit, stock, hooks));
      });
  QObject* owner = context_.get();
  // The continuation itself returns a future, so then yields a future inside a future, and unwrap
  // flattens it into the one the caller gets.
  return written
      .then(continuationContext(owner),
            [alive = QPointer<QObject>(owner), sync = syncQueue_, printJobs = printJobs_,
             dispatcher = dispatcher_](Result<SettlementCorrection> r) -> Future<SettlementCorrectionResult> {
              // A failed write ends here with its failure passed on: nothing is queued and no
              // receipt is started.
              if (r.isFailure()) return readyResult(Result<SettlementCorrectionResult>(r.failure()));
              const SettlementCorrection correction = r.value();
              try {
                // The alive test covers only the queue, and the try block keeps an error there
                // from stopping the receipt below.
                if (alive && sync) (void)sync->queueRecord(SyncPriority::high, correction.id, QStringLiteral("sales"));
              } catch (...) {
                Logger::error(QStringLiteral("Failed to queue settlement correction"), errorText(std::current_exception()));
              }
              const bool started = printReceipt(printJobs, dispatcher, correction);
              // The flag is the opposite of started: with a null dispatcher, printReceipt gives
              // false and the result carries the stored correction with receiptFailed true.
              return readyResult(Result<SettlementCorrectionResult>(SettlementCorrectionResult{correction, !started}));
            })
      .unwrap();
}

Future<SettlementCorrectionResult> SettlementCorrectionRepositoryImpl::issueCreditNote(
    const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
    std::optional<int64_t> amount, const std::optional<std::vector<CreditNoteLine>>& lines, const QString& reason,
    const QString& requestId, const QString& sessionId) {
  // Capturing by value copies what the reference parameters refer to, so the body stays valid
  // after this call has returned.
  return run([=](const SettlementCorrectionLocalDataSource& source) {
    return source.issueCreditNote(actorId, refundAllocation, amount, lines, reason, requestId, sessionId);
  });
}

Future<SettlementCorrectionResult> SettlementCorrectionRepositoryImpl::reverseSettlement(
    const QString& actorId, const std::optional<std::vector<RefundAllocationEntry>>& refundAllocation,
    const QString& reason, const std::vector<CreditNoteLine>& returnedLines, const QString& sessionId) {
  return run([=](const SettlementCorrectionLocalDataSource& source) {
    return source.reverseSettlement(actorId, refundAllocation, reason, returnedLines, sessionId);
  });
}

}  // namespace orvanta
