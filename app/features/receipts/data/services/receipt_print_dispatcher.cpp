#include "features/receipts/data/services/receipt_print_dispatcher.h"

#include "core/error/exceptions.h"
#include "core/utils/logger.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/domain/services/printer_adapter.h"

namespace orvanta {
namespace {

// How the adapter's print ended: printed, or the message to store on the job.
struct PrintOutcome {
  bool printed = false;
  QString message;
};

template <class T>
QFuture<T> readyFuture(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

}  // namespace

ReceiptPrintDispatcher::ReceiptPrintDispatcher(std::shared_ptr<PrintJobRepository> jobs,
                                               std::shared_ptr<PrinterAdapter> printer)
    : jobs_(std::move(jobs)), printer_(std::move(printer)) {}

QFuture<PrintDispatchResult> ReceiptPrintDispatcher::dispatchClaimed(const ClaimedPrintJob& claimed,
                                                                     bool isManual) const {
  const QString id = claimed.job.id;
  const bool manual = isManual || claimed.requeued || claimed.job.sourceType == QLatin1String("test");
  QFuture<void> printing;
  try {
    printing = printer_->print(PrinterPrintRequest::fromJob(claimed.job, manual));
  } catch (...) {
    printing = QtFuture::makeExceptionalFuture(std::current_exception());
  }
  auto jobs = jobs_;
  return printing
      .then(QtFuture::Launch::Sync,
            [id](QFuture<void> done) -> PrintOutcome {
              std::exception_ptr error;
              try {
                done.waitForFinished();
                return {true, {}};
              } catch (...) {
                error = unwrapTaskError(std::current_exception());
              }
              try {
                std::rethrow_exception(error);
              } catch (const PrinterAdapterException& e) {
                return {false, e.message()};
              } catch (...) {
                const QString text = errorText(error);
                Logger::warning(QStringLiteral("Print job ") + id + QStringLiteral(" failed: ") + text);
                return {false, text};
              }
            })
      .then(QtFuture::Launch::Sync,
            [jobs, id](PrintOutcome outcome) -> QFuture<PrintDispatchResult> {
              if (outcome.printed) {
                // The receipt is out: a bookkeeping error must not mark it failed, or a retry would
                // print it twice.
                return jobs->markPrinted(id)
                    .then(QtFuture::Launch::Sync, [] { return PrintDispatchResult{true}; })
                    .onFailed([id] {
                      Logger::warning(QStringLiteral("Print job ") + id + QStringLiteral(" printed but not recorded: ") +
                                      errorText(std::current_exception()));
                      return PrintDispatchResult{true};
                    });
              }
              return jobs->markFailed(id, outcome.message)
                  .then(QtFuture::Launch::Sync, [] { return PrintDispatchResult{false}; })
                  .onFailed([id] {
                    Logger::warning(QStringLiteral("Print job ") + id + QStringLiteral(" failure not recorded: ") +
                                    errorText(std::current_exception()));
                    return PrintDispatchResult{false};
                  });
            })
      .unwrap();
}

QFuture<std::optional<PrintDispatchResult>> ReceiptPrintDispatcher::dispatchWon(
    QFuture<std::optional<ClaimedPrintJob>> claim, bool isManual) const {
  const ReceiptPrintDispatcher self = *this;
  return claim
      .then(QtFuture::Launch::Sync,
            [self, isManual](std::optional<ClaimedPrintJob> claimed) -> QFuture<std::optional<PrintDispatchResult>> {
              if (!claimed) return readyFuture(std::optional<PrintDispatchResult>());
              return self.dispatchClaimed(*claimed, isManual).then(QtFuture::Launch::Sync, [](PrintDispatchResult r) {
                return std::optional<PrintDispatchResult>(r);
              });
            })
      .unwrap();
}

QFuture<std::optional<PrintDispatchResult>> ReceiptPrintDispatcher::dispatchJob(const QString& jobId,
                                                                               bool isManual) const {
  return dispatchWon(jobs_->claimPendingJob(jobId), isManual);
}

void ReceiptPrintDispatcher::dispatchInBackground(const QString& jobId) const {
  QFuture<std::optional<PrintDispatchResult>> printing;
  try {
    printing = dispatchJob(jobId);
  } catch (...) {
    Logger::warning(QStringLiteral("Print job ") + jobId + QStringLiteral(" not started: ") +
                    errorText(std::current_exception()));
    return;
  }
  // The chain runs on without this handle; only a failure of the claim or the bookkeeping is
  // left to report.
  (void)printing.onFailed([jobId] {
    Logger::warning(QStringLiteral("Print job ") + jobId + QStringLiteral(" not dispatched: ") +
                    errorText(std::current_exception()));
    return std::optional<PrintDispatchResult>();
  });
}

QFuture<std::optional<PrintDispatchResult>> ReceiptPrintDispatcher::dispatchNext() const {
  return dispatchWon(jobs_->claimNextPendingJob(), false);
}

QFuture<PrintDispatchSummary> ReceiptPrintDispatcher::dispatchPending(int maxJobs) const {
  return continuePending(maxJobs, {});
}

QFuture<PrintDispatchSummary> ReceiptPrintDispatcher::continuePending(int maxJobs, PrintDispatchSummary soFar) const {
  if (soFar.processed >= maxJobs) return readyFuture(soFar);
  const ReceiptPrintDispatcher self = *this;
  return dispatchNext()
      .then(QtFuture::Launch::Sync,
            [self, maxJobs, soFar](std::optional<PrintDispatchResult> result) mutable -> QFuture<PrintDispatchSummary> {
              if (!result) return readyFuture(soFar);
              ++soFar.processed;
              if (!result->success) ++soFar.failed;
              return self.continuePending(maxJobs, soFar);
            })
      .unwrap();
}

}  // namespace orvanta
