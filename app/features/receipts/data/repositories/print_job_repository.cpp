/*
 * Stores receipts as rendered text and hands them out for printing one claim at a time. Public
 * methods gather their input on the calling thread and pass it by value to the database worker,
 * where the queries and the rendering run. A queued job is claimed, then marked printed or failed,
 * and requeue() offers it again. Claims and the failed-job listing share one flag, so whichever
 * runs first releases the jobs left over from an earlier run.
 */
#include "features/receipts/data/repositories/print_job_repository.h"

#include "core/database/app_database.h"
#include "core/database/daos/print_jobs_dao.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"

#include <stdexcept>

namespace orvanta {
namespace {

// Worker only.
void releaseAbandonedOnce(AppDatabase& db, std::atomic<bool>& released) {
  // exchange() sets the flag and returns its old value in one step, so only the first caller gets
  // past this line.
  if (released.exchange(true)) return;
  const int n = db.printJobsDao().releaseAbandonedClaims(PrintJobRepository::kAbandonedMessage);
  if (n > 0) Logger::warning(QStringLiteral("%1 print job(s) were cut off by the end of an earlier run").arg(n));
}

// Wins a job for one caller, or returns none when it does not exist or is no longer waiting.
std::optional<ClaimedPrintJob> claim(AppDatabase& db, const QString& id) {
  return db.transaction([&]() -> std::optional<ClaimedPrintJob> {
    PrintJobsDao& jobs = db.printJobsDao();
    // The status must be read before the update, which overwrites it; afterwards a "retry" job
    // could not be told from a new one.
    const std::optional<PrintJobModel> before = jobs.getPrintJobById(id);
    if (!before || jobs.markProcessingIfPending(id) == 0) return std::nullopt;
    // Read again so that the caller gets the row as the claim left it.
    std::optional<PrintJobModel> job = jobs.getPrintJobById(id);
    if (!job) return std::nullopt;
    return ClaimedPrintJob{std::move(*job), before->status == QLatin1String("retry")};
  });
}

}  // namespace

const QString PrintJobRepository::kAbandonedMessage = QStringLiteral("توقفت طباعة الإيصال قبل اكتمالها");

// An empty newId falls back to newUuidV4.
PrintJobRepository::PrintJobRepository(std::shared_ptr<AppDatabase> database,
                                       std::shared_ptr<PrinterSettingsRepository> settings,
                                       std::function<QString()> newId)
    : database_(std::move(database)), settings_(std::move(settings)), newId_(newId ? std::move(newId) : newUuidV4) {}

namespace {

// Owns copies of everything the worker needs, because the caller's references may be gone when the
// work runs. It is filled by position, so the field order must match both initialisers.
struct QueueInput {
  ReceiptDocument document;
  QString sourceId;
  QString sourceType;
  std::optional<int> paperWidthMm;
  bool preserveFirstPayload;
  int settingsWidth;
  std::optional<QString> businessName;
  QString id;
};

PrintJobModel queueOnWorker(AppDatabase& db, const ReceiptRenderer& renderer, const QueueInput& in) {
  PrintJobsDao& jobs = db.printJobsDao();
  // The lookup uses the fixed type "package_sale", not in.sourceType, so a reprint queued under
  // another type still finds the first receipt.
  std::optional<PrintJobModel> first;
  if (in.preserveFirstPayload) first = jobs.firstJobForSource(QStringLiteral("package_sale"), in.sourceId);
  // The first job's width wins, then the requested one, then the setting. With a first job at 58
  // and a request for 80 the result is 58, which matches the reused text.
  const int width = first ? static_cast<int>(first->paperWidthMm) : in.paperWidthMm.value_or(in.settingsWidth);
  const QString payload = first ? first->payload : renderer.renderText(in.document, in.businessName, width);
  const DateTime now = DateTime::now();
  PrintJobsCompanion row = PrintJobsCompanion::insert(in.id, in.sourceType, in.sourceId, payload, now, now);
  row.paperWidthMm = width;
  jobs.insertPrintJob(row);
  // Returns the row as the database holds it; if it cannot be found, the exception fails the
  // future.
  std::optional<PrintJobModel> stored = jobs.getPrintJobById(in.id);
  if (!stored) throw std::runtime_error("Queued print job could not be loaded");
  return *stored;
}

}  // namespace

QFuture<PrintJobModel> PrintJobRepository::queueReceipt(const ReceiptDocument& document, const QString& sourceId,
                                                        const QString& sourceType, std::optional<int> paperWidthMm,
                                                        bool preserveFirstPayload) const {
  // Settings are read at queue time, so changing the paper width later does not alter a job
  // already queued.
  QueueInput in{document,         sourceId, sourceType, paperWidthMm, preserveFirstPayload,
                settings_->load().paperWidthMm, settings_->businessName(), newId_()};
  return database_->run(
      [renderer = renderer_, in = std::move(in)](AppDatabase& db) { return queueOnWorker(db, renderer, in); });
}

QFuture<std::optional<PrintJobModel>> PrintJobRepository::queueReceiptOnce(const ReceiptDocument& document,
                                                                            const QString& sourceId,
                                                                            const QString& sourceType) const {
  QueueInput in{document, sourceId, sourceType, std::nullopt, false, settings_->load().paperWidthMm,
                settings_->businessName(), newId_()};
  return database_->run([renderer = renderer_, in = std::move(in)](AppDatabase& db) {
    // The check and the insert share a transaction; otherwise two calls for one source could both
    // find no job and both queue a receipt.
    return db.transaction([&]() -> std::optional<PrintJobModel> {
      if (db.printJobsDao().firstJobForSource(in.sourceType, in.sourceId)) return std::nullopt;
      return queueOnWorker(db, renderer, in);
    });
  });
}

QFuture<std::optional<ClaimedPrintJob>> PrintJobRepository::claimPendingJob(const QString& id) const {
  // Captures the shared flag rather than this, so the work does not depend on the repository's
  // lifetime.
  return database_->run([id, released = abandonedReleased_](AppDatabase& db) {
    releaseAbandonedOnce(db, *released);
    return claim(db, id);
  });
}

QFuture<std::optional<ClaimedPrintJob>> PrintJobRepository::claimNextPendingJob() const {
  return database_->run([released = abandonedReleased_](AppDatabase& db) -> std::optional<ClaimedPrintJob> {
    releaseAbandonedOnce(db, *released);
    // Picking and claiming the front job form one unit. claim() opens its own transaction inside
    // this one, so the database must accept nested transactions.
    return db.transaction([&]() -> std::optional<ClaimedPrintJob> {
      const std::vector<PrintJobModel> next = db.printJobsDao().getQueuedPrintJobs();
      if (next.empty()) return std::nullopt;
      return claim(db, next.front().id);
    });
  });
}

QFuture<void> PrintJobRepository::markPrinted(const QString& id) const {
  return database_->run([id](AppDatabase& db) { db.printJobsDao().markPrinted(id); });
}

QFuture<void> PrintJobRepository::markFailed(const QString& id, const QString& message) const {
  return database_->run([id, message](AppDatabase& db) { db.printJobsDao().markFailed(id, message); });
}

QFuture<void> PrintJobRepository::requeue(const QString& id) const {
  return database_->run([id](AppDatabase& db) { db.printJobsDao().requeue(id); });
}

QFuture<std::vector<PrintJobModel>> PrintJobRepository::failedJobs(int limit) const {
  return database_->run([limit, released = abandonedReleased_](AppDatabase& db) {
    // Released first, so that jobs cut off earlier already count as failed in this listing.
    releaseAbandonedOnce(db, *released);
    return db.printJobsDao().getPrintJobsByStatuses({QStringLiteral("failed")}, limit);
  });
}

QFuture<std::optional<QString>> PrintJobRepository::cashierName(const std::optional<QString>& userId) const {
  // Without a user there is nothing to look up, so the future is ready at once and the worker is
  // not used.
  if (!userId) return QtFuture::makeReadyFuture(std::optional<QString>());
  return database_->run([id = *userId](AppDatabase& db) -> std::optional<QString> {
    const std::optional<SqlRow> row = db.selectOne("SELECT \"username\" FROM \"users\" WHERE \"id\" = ?", {id});
    if (!row) return std::nullopt;
    return row->at(0).toText();
  });
}

}  // namespace orvanta
