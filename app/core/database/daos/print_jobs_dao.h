#pragma once

#include "core/database/tables/print_jobs_table.h"

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The receipt print queue. Worker only.
//
// Statuses: "queued" (new) or "retry" (put back by an operator) wait; a claim moves a waiting job
// to "processing"; printing ends in "printed" or "failed"; a requeue moves "failed" to "retry";
// a claim cut off by the end of the process becomes "failed".
// Only the claim checks the current status, with one conditional UPDATE, so of two claims of one
// job exactly one gets it. `attempts` counts failed attempts only.
class PrintJobsDao {
 public:
  explicit PrintJobsDao(AppDatabase& db);

  int64_t insertPrintJob(const PrintJobsCompanion& row) const;
  [[nodiscard]] std::optional<PrintJobModel> getPrintJobById(const QString& id) const;
  // Newest first, at most `limit`; an empty set answers an empty list without a query.
  [[nodiscard]] std::vector<PrintJobModel> getPrintJobsByStatuses(const std::vector<QString>& statuses,
                                                                  int limit) const;
  // The oldest waiting job ("queued" or "retry"), as a list of at most one.
  [[nodiscard]] std::vector<PrintJobModel> getQueuedPrintJobs() const;

  // "processing" while the job waits; the number of rows changed (0 or 1).
  int markProcessingIfPending(const QString& id) const;
  // The claimed job as read back, or none when another claim had it or it was not waiting. Runs
  // in a transaction of its own (a savepoint inside the caller's).
  [[nodiscard]] std::optional<PrintJobModel> claimPendingJob(const QString& id) const;

  // "printed", the error cleared, printed_at and updated_at the same instant.
  int markPrinted(const QString& id) const;
  // "failed" with one more attempt and this error; 0 for an unknown id.
  int markFailed(const QString& id, const std::optional<QString>& errorMessage) const;
  // "retry"; attempts and the error stay.
  int requeue(const QString& id) const;

  // Claims left "processing" by a process that ended can never finish: when the queue starts,
  // every job claimed before `processStartedAt` becomes "failed" with one more attempt and
  // `message`, so the operator's retry lists and prints it. Answers the number of jobs released.
  int releaseAbandonedClaims(const QString& message, const DateTime& processStartedAt = processStartTime()) const;

  // The first job of a source by created_at, then id (any status); the (source_type, source_id)
  // index serves it.
  [[nodiscard]] std::optional<PrintJobModel> firstJobForSource(const QString& sourceType,
                                                               const QString& sourceId) const;

  // When this process loaded the application library.
  [[nodiscard]] static DateTime processStartTime();

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
