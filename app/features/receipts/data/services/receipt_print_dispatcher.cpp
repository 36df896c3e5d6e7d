/*
 * Takes a print job from claim to recorded outcome through a chain of future continuations. The
 * public dispatch calls differ in how they claim a job and what they answer, but a won claim ends
 * in printClaimed, which calls the adapter and then has the repository mark the job printed or
 * failed. printQueued starts such a chain and keeps its future in the shared outcome list, where
 * receiptOutcome finds it by source, so printQueued has to run first. Copies of a dispatcher share
 * the repository, the printer and that list.
 */
#include "features/receipts/data/services/receipt_print_dispatcher.h"

#include "core/error/exceptions.h"
#include "core/utils/logger.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/domain/services/printer_adapter.h"

#include <deque>
#include <mutex>

namespace orvanta {
namespace {

// How the adapter's print ended: printed, or the message to store on the job.
struct PrintOutcome {
  bool printed = false;
  QString message;
};

// Lets an early exit inside a continuation return the same future type as its asynchronous branch.
template <class T>
QFuture<T> readyFuture(T value) {
  return QtFuture::makeReadyFuture(std::move(value));
}

}  // namespace

// The outcomes of the receipts set printing lately, by source, oldest first.
struct ReceiptPrintDispatcher::Outcomes {
  // The 65th distinct source pushes out the oldest entry even if it is still printing; that print
  // goes on, but receiptOutcome can no longer find it.
  static constexpr std::size_t kKept = 64;
  std::mutex mutex;
  std::deque<std::pair<QString, QFuture<ReceiptPrintOutcome>>> kept;

  static QString keyOf(const QString& sourceType, const QString& sourceId) {
    // The separator keeps pairs apart that would join to the same text: ("ab", "c") and ("a",
    // "bc") get different keys.
    return sourceType + QChar(0x1F) + sourceId;
  }
  void keep(const QString& key, QFuture<ReceiptPrintOutcome> outcome) {
    std::lock_guard lock(mutex);
    // A source has at most one entry. Setting it printing again drops the old outcome and puts the
    // new one at the young end, so it is trimmed last.
    std::erase_if(kept, [&](const auto& entry) { return entry.first == key; });
    kept.emplace_back(key, std::move(outcome));
    while (kept.size() > kKept) kept.pop_front();
  }
  std::optional<QFuture<ReceiptPrintOutcome>> find(const QString& key) {
    std::lock_guard lock(mutex);
    for (auto it = kept.rbegin(); it != kept.rend(); ++it) {
      if (it->first == key) return it->second;
    }
    return std::nullopt;
  }
};

ReceiptPrintDispatcher::ReceiptPrintDispatcher(std::shared_ptr<PrintJobRepository> jobs,
                                               std::shared_ptr<PrinterAdapter> printer)
    : jobs_(std::move(jobs)), printer_(std::move(printer)), outcomes_(std::make_shared<Outcomes>()) {}

QFuture<PrintDispatchResult> ReceiptPrintDispatcher::dispatchClaimed(const ClaimedPrintJob& claimed,
                                                                     bool isManual) const {
  // Success means that the receipt came out: a job that printed but could not be recorded counts
  // as a success here too.
  return printClaimed(claimed, isManual).then(QtFuture::Launch::Sync, [](const ReceiptPrintOutcome& outcome) {
    return PrintDispatchResult{!outcome.failed};
  });
}

QFuture<ReceiptPrintOutcome> ReceiptPrintDispatcher::printClaimed(const ClaimedPrintJob& claimed, bool isManual) const {
  const QString id = claimed.job.id;
  // dispatchNext passes false for whatever it claims, so a requeued or test job can only be
  // recognised as manual from the claim itself.
  const bool manual = isManual || claimed.requeued || claimed.job.sourceType == QLatin1String("test");
  QFuture<void> printing;
  // print may throw before it gives a future. Turning that into a failed future sends both kinds
  // of failure down the same chain, so the claimed job is still marked failed.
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
                // Taking the future itself as argument makes this continuation run after a failure
                // as well. The future is already finished, so this does not block; it rethrows the
                // stored error.
                done.waitForFinished();
                return {true, {}};
              } catch (...) {
                // An error that is not a QException can arrive wrapped; unwrapping it here lets
                // the handlers and errorText below see the original.
                error = unwrapTaskError(std::current_exception());
              }
              try {
                std::rethrow_exception(error);
              } catch (const PrinterAdapterException& e) {
                // An expected printer failure goes on the job without a log entry; other errors
                // are logged as well as stored.
                return {false, e.message()};
              } catch (...) {
                const QString text = errorText(error);
                Logger::warning(QStringLiteral("Print job ") + id + QStringLiteral(" failed: ") + text);
                return {false, text};
              }
            })
      .then(QtFuture::Launch::Sync,
            [jobs, id](PrintOutcome outcome) -> QFuture<ReceiptPrintOutcome> {
              if (outcome.printed) {
                // The receipt is out: a bookkeeping error must not mark it failed, or a retry would
                // print it twice.
                return jobs->markPrinted(id)
                    .then(QtFuture::Launch::Sync, [id] { return ReceiptPrintOutcome{id, false, {}}; })
                    .onFailed([id] {
                      Logger::warning(QStringLiteral("Print job ") + id + QStringLiteral(" printed but not recorded: ") +
                                      errorText(std::current_exception()));
                      return ReceiptPrintOutcome{id, false, {}};
                    });
              }
              // Built before the write and returned by both branches, so the caller gets the
              // printer's message and the job id even when markFailed fails.
              const ReceiptPrintOutcome failed{id, true, outcome.message};
              return jobs->markFailed(id, outcome.message)
                  .then(QtFuture::Launch::Sync, [failed] { return failed; })
                  .onFailed([failed] {
                    Logger::warning(QStringLiteral("Print job ") + failed.jobId +
                                    QStringLiteral(" failure not recorded: ") + errorText(std::current_exception()));
                    return failed;
                  });
            })
      .unwrap();
}

QFuture<std::optional<PrintDispatchResult>> ReceiptPrintDispatcher::dispatchWon(
    QFuture<std::optional<ClaimedPrintJob>> claim, bool isManual) const {
  // The copy keeps the shared members alive until the claim is answered, even if this dispatcher
  // is gone by then.
  const ReceiptPrintDispatcher self = *this;
  // There is no onFailed in this chain: a claim that ends in an error fails the returned future,
  // unlike a print that fails.
  return claim
      .then(QtFuture::Launch::Sync,
            [self, isManual](std::optional<ClaimedPrintJob> claimed) -> QFuture<std::optional<PrintDispatchResult>> {
              // None is not the same as an unsuccessful result: continuePending stops on none but
              // counts a failure and goes on.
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

QFuture<ReceiptPrintOutcome> ReceiptPrintDispatcher::outcomeOfDispatch(const QString& jobId, bool isManual) const {
  const ReceiptPrintDispatcher self = *this;
  // An error of the claim itself passes through here; printQueued and reprint each turn it into a
  // failed outcome.
  return jobs_->claimPendingJob(jobId)
      .then(QtFuture::Launch::Sync,
            [self, jobId, isManual](std::optional<ClaimedPrintJob> claimed) -> QFuture<ReceiptPrintOutcome> {
              // Lost: printed, failed or printing elsewhere; that dispatch tells its own outcome.
              if (!claimed) return readyFuture(ReceiptPrintOutcome{jobId, false, {}});
              return self.printClaimed(*claimed, isManual);
            })
      .unwrap();
}

void ReceiptPrintDispatcher::printQueued(QFuture<std::optional<PrintJobModel>> queued, const QString& sourceType,
                                         const QString& sourceId) const {
  const ReceiptPrintDispatcher self = *this;
  QFuture<ReceiptPrintOutcome> outcome =
      queued
          .then(QtFuture::Launch::Sync,
                [self](const std::optional<PrintJobModel>& job) -> QFuture<ReceiptPrintOutcome> {
                  if (!job) return readyFuture(ReceiptPrintOutcome{});
                  return self.outcomeOfDispatch(job->id, false);
                })
          .unwrap()
          .onFailed([sourceType, sourceId] {
            // Placed after unwrap, this catches an error from storing the job as well as one from
            // claiming it.
            Logger::warning(QStringLiteral("Receipt of %1 %2 not printed: %3")
                                .arg(sourceType, sourceId, errorText(std::current_exception())));
            return ReceiptPrintOutcome{QString(), true, QStringLiteral("تعذر حفظ الإيصال للطباعة")};
          })
          .then(QtFuture::Launch::Sync, [](ReceiptPrintOutcome done) {
            // Switched off by the owner: nothing to tell at the till.
            if (done.failed && done.message == kAutomaticPrintingOffMessage) done.failed = false;
            // Only the outcome given to the screen changes; printClaimed has already had the job
            // marked failed, and the message stays set.
            return done;
          });
  // The future is kept rather than its value, so receiptOutcome can be asked while the receipt is
  // still printing.
  outcomes_->keep(Outcomes::keyOf(sourceType, sourceId), outcome);
}

void ReceiptPrintDispatcher::printQueued(QFuture<PrintJobModel> queued, const QString& sourceType,
                                         const QString& sourceId) const {
  // An error in `queued` skips this wrapping step and reaches the onFailed of the other overload.
  printQueued(queued.then(QtFuture::Launch::Sync,
                          [](const PrintJobModel& job) { return std::optional<PrintJobModel>(job); }),
              sourceType, sourceId);
}

QFuture<ReceiptPrintOutcome> ReceiptPrintDispatcher::receiptOutcome(const QString& sourceType,
                                                                    const QString& sourceId) const {
  return outcomes_->find(Outcomes::keyOf(sourceType, sourceId)).value_or(readyFuture(ReceiptPrintOutcome{}));
}

QFuture<ReceiptPrintOutcome> ReceiptPrintDispatcher::reprint(const QString& jobId) const {
  const ReceiptPrintDispatcher self = *this;
  // The claim must wait for requeue, as only a job back in the queue can be claimed. The result
  // goes to the caller alone: receiptOutcome keeps answering the earlier outcome for that source.
  return jobs_->requeue(jobId)
      .then(QtFuture::Launch::Sync, [self, jobId] { return self.outcomeOfDispatch(jobId, true); })
      .unwrap()
      .onFailed([jobId] {
        Logger::warning(QStringLiteral("Print job ") + jobId + QStringLiteral(" not printed again: ") +
                        errorText(std::current_exception()));
        return ReceiptPrintOutcome{jobId, true, QStringLiteral("تعذرت إعادة طباعة الإيصال")};
      });
}

QFuture<std::optional<PrintDispatchResult>> ReceiptPrintDispatcher::dispatchNext() const {
  return dispatchWon(jobs_->claimNextPendingJob(), false);
}

QFuture<PrintDispatchSummary> ReceiptPrintDispatcher::dispatchPending(int maxJobs) const {
  return continuePending(maxJobs, {});
}

QFuture<PrintDispatchSummary> ReceiptPrintDispatcher::continuePending(int maxJobs, PrintDispatchSummary soFar) const {
  // With a `maxJobs` of zero or less this returns empty counts without claiming anything.
  if (soFar.processed >= maxJobs) return readyFuture(soFar);
  const ReceiptPrintDispatcher self = *this;
  return dispatchNext()
      .then(QtFuture::Launch::Sync,
            [self, maxJobs, soFar](std::optional<PrintDispatchResult> result) mutable -> QFuture<PrintDispatchSummary> {
              if (!result) return readyFuture(soFar);
              ++soFar.processed;
              if (!result->success) ++soFar.failed;
              // The next claim is made only after this job's outcome is dealt with. With maxJobs 3
              // and two jobs waiting, the first of which fails, the counts go {1, 1}, {2, 1}, and
              // the third claim finds none and returns {2, 1}.
              return self.continuePending(maxJobs, soFar);
            })
      .unwrap();
}

}  // namespace orvanta
