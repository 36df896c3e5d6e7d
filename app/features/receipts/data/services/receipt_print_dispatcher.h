#pragma once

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
  // Starts printing the job and returns at once: the outcome is recorded on the job as for
  // dispatchJob, and nobody waits for the printer. What fails before the printer is reached is
  // logged. For the receipt of an operation that has already committed.
  void dispatchInBackground(const QString& jobId) const;
  [[nodiscard]] QFuture<std::optional<PrintDispatchResult>> dispatchNext() const;
  // One job after the other, oldest first, until `maxJobs` or no job can be claimed.
  [[nodiscard]] QFuture<PrintDispatchSummary> dispatchPending(int maxJobs) const;

 private:
  // Prints the job of a won claim; none for a lost one.
  QFuture<std::optional<PrintDispatchResult>> dispatchWon(QFuture<std::optional<ClaimedPrintJob>> claim,
                                                          bool isManual) const;
  QFuture<PrintDispatchResult> dispatchClaimed(const ClaimedPrintJob& claimed, bool isManual) const;
  QFuture<PrintDispatchSummary> continuePending(int maxJobs, PrintDispatchSummary soFar) const;

  std::shared_ptr<PrintJobRepository> jobs_;
  std::shared_ptr<PrinterAdapter> printer_;
};

}  // namespace orvanta
