/*
 * Drains the upload spool in passes on a single pool thread. drain() only records a request and
 * starts the loop if none is running; each pass takes the spool's file lock, lists the jobs and
 * attempts those that are due. An attempt reads the account's keys, confirms an earlier upload or
 * makes a new one, then deletes the job's files. Progress is saved to the job file around the
 * transfer, so a later attempt knows where to resume. Failures come back as codes, which retry()
 * turns into a later attempt or a stopped job. The mutex guards the request flags and the current
 * future.
 */
#include "features/cloud_backup/data/cloud_upload_worker.h"

#include "core/utils/clock.h"
#include "core/utils/ordered_json.h"
#include "features/cloud_backup/data/cloud_key_store.h"
#include "features/cloud_backup/data/cloud_remote_data_source.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

namespace {

// Codes that end a job's attempts. Others, such as KEY_UNAVAILABLE or SPOOL_IO_FAILED, leave its
// state alone and only postpone it.
bool isStopCode(const QString& code) {
  static const QStringList stops = {QStringLiteral("QUOTA_EXCEEDED"), QStringLiteral("UNAUTHORIZED"),
                                    QStringLiteral("KEY_ID_MISMATCH"), QStringLiteral("SPOOL_INVALID"),
                                    QStringLiteral("OBJECT_TOO_LARGE"), QStringLiteral("BACKUP_METADATA_CONFLICT")};
  return stops.contains(code);
}

// Answers to "complete-upload" after which the job starts over with a new reservation instead of
// failing.
bool isLostUpload(const QString& code) {
  return code == QLatin1String("OBJECT_NOT_FOUND") || code == QLatin1String("BACKUP_NOT_FOUND") ||
         code == QLatin1String("UPLOAD_EXPIRED");
}

// No code is an ordinary answer: nullopt equals none of the codes upload() compares it with, so
// the transfer goes ahead.
std::optional<QString> optionalCode(const OrderedJson& response) {
  const auto found = response.find("code");
  if (found == response.end() || !found->is_string()) return std::nullopt;
  return QString::fromStdString(found->get<std::string>());
}

// Guards the deletion of the local files, which follows once this returns. An answer without a
// "backup" object is retried as INVALID_RESPONSE, while one that disagrees with the job stops it
// and keeps its files.
void requireCompletedMetadata(const CloudUploadJob& job, const OrderedJson& response) {
  const auto found = response.find("backup");
  if (found == response.end() || !found->is_object()) throw CloudException(QStringLiteral("INVALID_RESPONSE"));
  const OrderedJson& backup = *found;
  const auto text = [&](const char* key) {
    const auto v = backup.find(key);
    // A missing or non-text field turns into an empty text and so fails the comparison with the
    // job's checked ids and hash.
    return v != backup.end() && v->is_string() ? QString::fromStdString(v->get<std::string>()) : QString();
  };
  const auto size = backup.find("size_bytes");
  const bool sameSize = size != backup.end() && size->is_number_integer() && size->get<int64_t>() == job.byteSize;
  if (text("backup_id") != job.identity.backupId || text("key_id") != job.identity.keyId ||
      text("status") != QLatin1String("complete") || !sameSize || text("ciphertext_sha256") != job.sha256) {
    throw CloudException(QStringLiteral("BACKUP_METADATA_CONFLICT"));
  }
}

}  // namespace

CloudUploadWorker::CloudUploadWorker(std::shared_ptr<CloudSpool> spool, std::shared_ptr<CloudBackupRemote> remote,
                                     std::shared_ptr<CloudKeyStore> keys, std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent), spool_(std::move(spool)), remote_(std::move(remote)), keys_(std::move(keys)), clock_(std::move(clock)) {
  // One thread, so a loop started just as the previous one is returning waits for it instead of
  // overlapping.
  pool_.setMaxThreadCount(1);
}

// Waits here because the running task uses the members. They are destroyed in reverse order,
// mutex_ before pool_, so waiting in the pool's own destructor would come too late.
CloudUploadWorker::~CloudUploadWorker() { pool_.waitForDone(); }

// Attempts 1, 2 and 3 give 30, 60 and 120 seconds; attempt 10 gives 15,360, and attempt 11 would
// give 30,720 but is held at 21,600. Capping the exponent keeps the shift in range for large
// counts.
int64_t CloudUploadWorker::retryDelaySeconds(int64_t attempts) {
  const int64_t exponent = std::min<int64_t>(std::max<int64_t>(attempts - 1, 0), 10);
  return std::min<int64_t>(30LL << exponent, 21'600);
}

DateTime CloudUploadWorker::now() const { return DateTime::fromQDateTime(clock_->now()).toUtc(); }

void CloudUploadWorker::start() {
  // A second start() keeps the existing timer and only asks for a pass.
  if (!timer_) {
    auto* timer = new QTimer(this);
    // Also the granularity of retries: a job due after 30 seconds waits for the next tick or
    // drain() call.
    timer->setInterval(60'000);
    connect(timer, &QTimer::timeout, this, [this] { (void)drain(); });
    timer->start();
    timer_ = timer;
  }
  (void)drain();
}

QFuture<void> CloudUploadWorker::drain() {
  // Held until current_ is set; the new task needs the same mutex before it can look at the flags.
  std::lock_guard lock(mutex_);
  requested_ = true;
  if (!inProgress_) {
    inProgress_ = true;
    current_ = QtConcurrent::run(&pool_, [this] { drainRequestedJobs(); });
  }
  return current_;
}

void CloudUploadWorker::drainRequestedJobs() {
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      // The request is tested and inProgress_ cleared under one lock, so a concurrent drain() is
      // either seen here or finds inProgress_ false and starts a new loop.
      if (!requested_) {
        inProgress_ = false;
        return;
      }
      // Cleared before the pass, so requests made during it are kept, and several of them merge
      // into one further pass.
      requested_ = false;
    }
    try {
      guardedDrain();
    } catch (...) {
      // Without this reset, later drain() calls would keep answering the failed future and start
      // nothing. The rethrown error reaches the caller through that future.
      std::lock_guard lock(mutex_);
      inProgress_ = false;
      throw;
    }
  }
}

void CloudUploadWorker::guardedDrain() {
  try {
    if (!QDir().mkpath(spool_->folder())) throw std::system_error(EIO, std::generic_category(), "create spool");
    const int fd = ::open(QFile::encodeName(spool_->lockFile()).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw std::system_error(errno, std::generic_category(), "open worker lock");
    // Closing the descriptor releases the lock, on normal exit and on an exception alike.
    struct Release {
      int fd;
      ~Release() { ::close(fd); }
    } release{fd};
    // A signal can interrupt the wait, in which case it's simply resumed.
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) throw std::system_error(errno, std::generic_category(), "lock spool");
    }
    // Taken after the lock, so time spent waiting counts towards jobs becoming due. The jobs are
    // listed under the lock too and so include what its previous holder saved.
    const DateTime moment = now();
    for (CloudUploadJob& job : spool_->jobs()) {
      if (job.state == CloudJobState::stopped || job.nextAttemptTime > moment) continue;
      attempt(std::move(job));
    }
  } catch (const CloudException&) {
  } catch (const std::system_error&) {
  } catch (const OrderedJson::exception&) {
  }
}

// The job is a private copy that upload() updates in place, so the handlers below save it in the
// state it had reached.
void CloudUploadWorker::attempt(CloudUploadJob job) {
  try {
    const QString credential = keys_->readCredential(job.identity.accountId);
    const CloudKeyMaterial key = keys_->readMasterKey(job.identity.accountId);
    if (key.keyId() != job.identity.keyId) throw CloudException(QStringLiteral("KEY_ID_MISMATCH"));
    // An earlier attempt may have delivered the file without learning the outcome, so the service
    // is asked first and a finished transfer isn't repeated.
    if (job.state == CloudJobState::uploading || job.state == CloudJobState::completePending) {
      if (completeExisting(job, credential)) {
        spool_->removeCompleted(job);
        return;
      }
    }
    upload(job, credential);
    spool_->removeCompleted(job);
  } catch (const CloudException& e) {
    retry(job, e.code());
  } catch (const std::system_error&) {
    retry(job, QStringLiteral("SPOOL_IO_FAILED"));
  }
}

// False means the service no longer has the upload and it must be sent again. Any other failure
// goes on to attempt(), which schedules a retry.
bool CloudUploadWorker::completeExisting(const CloudUploadJob& job, const QString& credential) {
  try {
    complete(job, credential);
    return true;
  } catch (const CloudException& e) {
    if (isLostUpload(e.code())) return false;
    throw;
  }
}

// Repeats the call once when it fails with a prune code; a second failure is passed on.
OrderedJson CloudUploadWorker::reserve(const CloudUploadJob& job, const QString& credential) {
  try {
    return remote_->call(QStringLiteral("init-upload"), job.metadata(), credential);
  } catch (const CloudException& e) {
    if (e.code() != QLatin1String("PRUNE_RETRY_REQUIRED") && e.code() != QLatin1String("PRUNE_REQUIRED")) throw;
    return remote_->call(QStringLiteral("init-upload"), job.metadata(), credential);
  }
}

void CloudUploadWorker::upload(CloudUploadJob& job, const QString& credential) {
  OrderedJson response = reserve(job, credential);
  // The prune code can also arrive inside a normal answer, which earns one more reserve(). With
  // the repeat inside reserve(), an attempt makes at most four "init-upload" calls.
  if (optionalCode(response) == QStringLiteral("PRUNE_REQUIRED")) response = reserve(job, credential);
  const auto code = optionalCode(response);
  if (code == QStringLiteral("ALREADY_COMPLETE")) {
    requireCompletedMetadata(job, response);
    return;
  }
  // Not a stop code, so the job is tried again after its delay.
  if (code == QStringLiteral("PRUNE_REQUIRED")) throw CloudException(QStringLiteral("PRUNE_RETRY_REQUIRED"));
  const QString cipher = spool_->ciphertext(job.identity.backupId);
  const QFileInfo info(cipher);
  if (!info.exists()) throw std::system_error(ENOENT, std::generic_category(), "ciphertext missing");
  // The cheap size comparison spares hashing a file of the wrong length. A mismatch stops the job,
  // whereas the missing file above is reported as SPOOL_IO_FAILED and retried.
  if (info.size() != job.byteSize || cloudFileHash(cipher) != job.sha256) throw CloudException(QStringLiteral("SPOOL_INVALID"));
  // Saved before the transfer, so that if it is cut short the next attempt begins by asking the
  // service about it.
  job.state = CloudJobState::uploading;
  spool_->save(job);
  remote_->upload(QUrl(cloudString(response, "signedUrl")), cipher);
  job.state = CloudJobState::completePending;
  spool_->save(job);
  complete(job, credential);
}

void CloudUploadWorker::complete(const CloudUploadJob& job, const QString& credential) {
  OrderedJson body = OrderedJson::object();
  body["backup_id"] = job.identity.backupId;
  body["ciphertext_sha256"] = job.sha256;
  requireCompletedMetadata(job, remote_->call(QStringLiteral("complete-upload"), body, credential));
}

// The count is raised before the delay is worked out, so a first failure takes attempts from 0 to
// 1 and waits 30 seconds. A failing save leaves attempt() and ends the pass.
void CloudUploadWorker::retry(CloudUploadJob job, const QString& code) {
  job.errorCode = code;
  job.attempts += 1;
  if (isStopCode(code)) job.state = CloudJobState::stopped;
  job.nextAttemptTime = now().addSeconds(retryDelaySeconds(job.attempts));
  spool_->save(job);
}

CloudBackupHook registerCloudBackup() {
  // The future is already finished, so code waiting on the hook continues at once.
  return CloudBackupHook{[](const BackupResult&) { return QtFuture::makeReadyFuture(); }};
}

}  // namespace orvanta
