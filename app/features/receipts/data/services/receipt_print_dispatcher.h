#pragma once

#include "core/database/tables/print_jobs_table.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class PrintJobRepository;
class PrinterAdapter;
struct ClaimedPrintJob;

struct PrintDispatchResult {
  bool success = false;
  friend bool operator==(const PrintDispatchResult&, const PrintDispatchResult&) = default;
};

struct PrintDispatchSummary {
  int processed = 0;  // jobs claimed and attempted
  int failed = 0;     // of them, the ones that did not print
  friend bool operator==(const PrintDispatchSummary&, const PrintDispatchSummary&) = default;
};

// How the print of one operation's receipt ended, for the screen that made the operation.
struct ReceiptPrintOutcome {
  QString jobId;        // the job to print again; empty when the receipt never reached the queue
  bool failed = false;  // false also when nothing was to be printed (automatic printing off)
  QString message;      // why it failed, as stored on the job
  friend bool operator==(const ReceiptPrintOutcome&, const ReceiptPrintOutcome&) = default;
};

// Claims a queued job, hands its stored text to the printer adapter and records the outcome.
// Printer failures end as a "failed" job with the printer's message; the futures never fail for
// them. A lost claim answers none and changes nothing.
//
// A print counts as asked for by a person (it prints with automatic printing off) when the caller
// says so, for the printer test (source "test") and for a job an operator put back ("retry").
class ReceiptPrintDispatcher {
 public:
  ReceiptPrintDispatcher(std::shared_ptr<PrintJobRepository> jobs, std::shared_ptr<PrinterAdapter> printer);

  [[nodiscard]] QFuture<std::optional<PrintDispatchResult>> dispatchJob(const QString& jobId,
                                                                       bool isManual = false) const;
  // For the receipt of an operation that has already committed: prints the job `queued` gives
  // once it is stored (none: nothing to print) and returns at once, so nobody waits for the
  // printer. The outcome is recorded on the job as for dispatchJob and kept for
  // `receiptOutcome` of the same source; a receipt that could not be queued is logged and kept as
  // failed without a job.
  void printQueued(QFuture<std::optional<PrintJobModel>> queued, const QString& sourceType,
                   const QString& sourceId) const;
  void printQueued(QFuture<PrintJobModel> queued, const QString& sourceType, const QString& sourceId) const;
  // How the receipt last set printing by `printQueued` for that source ends; an outcome that is
  // not failed when there was none (the last few dozen receipts are kept). Never fails.
  [[nodiscard]] QFuture<ReceiptPrintOutcome> receiptOutcome(const QString& sourceType, const QString& sourceId) const;
  // Prints a failed receipt again, as a person asked for it: the job goes back in the queue and
  // is printed at once. Never fails.
  [[nodiscard]] QFuture<ReceiptPrintOutcome> reprint(const QString& jobId) const;
  [[nodiscard]] QFuture<std::optional<PrintDispatchResult>> dispatchNext() const;
  // One job after the other, oldest first, until `maxJobs` or no job can be claimed.
  [[nodiscard]] QFuture<PrintDispatchSummary> dispatchPending(int maxJobs) const;

 private:
  // Prints the job of a won claim; none for a lost one.
  QFuture<std::optional<PrintDispatchResult>> dispatchWon(QFuture<std::optional<ClaimedPrintJob>> claim,
                                                          bool isManual) const;
  QFuture<PrintDispatchResult> dispatchClaimed(const ClaimedPrintJob& claimed, bool isManual) const;
  QFuture<ReceiptPrintOutcome> printClaimed(const ClaimedPrintJob& claimed, bool isManual) const;
  // The outcome of a dispatch of that job: a lost claim is not a failure.
  QFuture<ReceiptPrintOutcome> outcomeOfDispatch(const QString& jobId, bool isManual) const;

  struct Outcomes;
  QFuture<PrintDispatchSummary> continuePending(int maxJobs, PrintDispatchSummary soFar) const;

  std::shared_ptr<PrintJobRepository> jobs_;
  std::shared_ptr<PrinterAdapter> printer_;
  std::shared_ptr<Outcomes> outcomes_;
};

}  // namespace orvanta
