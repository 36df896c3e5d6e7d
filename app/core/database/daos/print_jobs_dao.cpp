/*
 * Carries a receipt job through its statuses, each change being a single UPDATE that also stamps
 * updated_at. The queue read and the claim share one macro, so both agree on which jobs wait. The
 * writes that record a result match by id alone, so the order claim, print, report is the caller's
 * to keep. The release of abandoned claims relies on those updated_at stamps, comparing them with
 * the time this process loaded.
 */
#include "core/database/daos/print_jobs_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"

namespace orvanta {
namespace {

// Set while the library's statics are initialised, so a claim made later by this process is
// stamped no earlier, as long as the clock is not set back, and releaseAbandonedClaims leaves it
// alone.
const DateTime kLoadedAt = DateTime::now();

// Waiting jobs: "queued" or "retry".
#define ORVANTA_WAITING_JOB "\"status\" IN ('queued', 'retry')"

}  // namespace

PrintJobsDao& AppDatabase::printJobsDao() { return dao<PrintJobsDao>(); }

PrintJobsDao::PrintJobsDao(AppDatabase& db) : db_(db) {}

DateTime PrintJobsDao::processStartTime() { return kLoadedAt; }

int64_t PrintJobsDao::insertPrintJob(const PrintJobsCompanion& row) const { return db_.printJobs().insert(row).value_or(0); }

std::optional<PrintJobModel> PrintJobsDao::getPrintJobById(const QString& id) const {
  return db_.printJobs().lookup("WHERE \"id\" = ?", {id});
}

std::vector<PrintJobModel> PrintJobsDao::getPrintJobsByStatuses(const std::vector<QString>& statuses,
                                                                int limit) const {
  if (statuses.empty()) return {};
  // Arguments bind by position: the statuses first, the limit last. Two statuses need three
  // arguments.
  SqlArgs args;
  dao::appendArgs(args, statuses);
  args.emplace_back(limit);
  return db_.printJobs().list(
      "WHERE \"status\" IN (" + dao::placeholders(statuses.size()) + ") ORDER BY \"created_at\" DESC LIMIT ?", args);
}

std::vector<PrintJobModel> PrintJobsDao::getQueuedPrintJobs() const {
  return db_.printJobs().list("WHERE " ORVANTA_WAITING_JOB " ORDER BY \"created_at\" ASC LIMIT 1");
}

// The test and the change are one statement, so a second claim finds the job already "processing"
// and changes 0 rows.
int PrintJobsDao::markProcessingIfPending(const QString& id) const {
  PrintJobsCompanion c;
  c.status = QStringLiteral("processing");
  c.updatedAt = DateTime::now();
  return db_.printJobs().write(c, "WHERE \"id\" = ? AND " ORVANTA_WAITING_JOB, {id});
}

std::optional<PrintJobModel> PrintJobsDao::claimPendingJob(const QString& id) const {
  // Claim and read-back share a transaction, so the job returned is the row as this claim left it.
  return db_.transaction([&]() -> std::optional<PrintJobModel> {
    if (markProcessingIfPending(id) == 0) return std::nullopt;
    return getPrintJobById(id);
  });
}

int PrintJobsDao::markPrinted(const QString& id) const {
  const DateTime now = DateTime::now();
  PrintJobsCompanion c;
  c.status = QStringLiteral("printed");
  // An empty optional assigned here still counts as a value to write: it sets the column to NULL,
  // whereas an untouched field would keep the old error.
  c.errorMessage = std::optional<QString>();
  c.printedAt = std::optional<DateTime>(now);
  c.updatedAt = now;
  return db_.printJobs().write(c, "WHERE \"id\" = ?", {id});
}

int PrintJobsDao::markFailed(const QString& id, const std::optional<QString>& errorMessage) const {
  // One statement, so the count rises from the stored value even if two writers meet.
  db_.execute(
      "UPDATE \"print_jobs\" SET \"status\" = 'failed', \"attempts\" = \"attempts\" + 1, \"error_message\" = ?, "
      "\"updated_at\" = ? WHERE \"id\" = ?",
      {SqlValue(errorMessage), SqlValue(DateTime::now()), SqlValue(id)});
  // The count belongs to the latest statement, so it is read before another one runs.
  return db_.changes();
}

// created_at stays, so a requeued job keeps its age and comes ahead of jobs queued after it.
int PrintJobsDao::requeue(const QString& id) const {
  PrintJobsCompanion c;
  c.status = QStringLiteral("retry");
  c.updatedAt = DateTime::now();
  return db_.printJobs().write(c, "WHERE \"id\" = ?", {id});
}

// As text, a claim at 09:00+02:00 would sort after a start at 08:30+00:00, though it is 07:00 UTC
// and so earlier; julianday puts it first and the job is released.
int PrintJobsDao::releaseAbandonedClaims(const QString& message, const DateTime& processStartedAt) const {
  // Compared as instants: a claim stamped under another UTC offset still orders correctly.
  db_.execute(
      "UPDATE \"print_jobs\" SET \"status\" = 'failed', \"attempts\" = \"attempts\" + 1, \"error_message\" = ?, "
      "\"updated_at\" = ? WHERE \"status\" = 'processing' AND julianday(\"updated_at\") < julianday(?)",
      {SqlValue(message), SqlValue(DateTime::now()), SqlValue(processStartedAt)});
  return db_.changes();
}

std::optional<PrintJobModel> PrintJobsDao::firstJobForSource(const QString& sourceType, const QString& sourceId) const {
  const std::vector<PrintJobModel> rows = db_.printJobs().list(
      "WHERE \"source_type\" = ? AND \"source_id\" = ? ORDER BY \"created_at\" ASC, \"id\" ASC LIMIT 1",
      {sourceType, sourceId});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

}  // namespace orvanta
