#pragma once

#include "core/backup/backup_scheduler.h"
#include "features/cloud_backup/data/cloud_spool.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <memory>
#include <mutex>

class QTimer;

namespace orvanta {

class Clock;
class CloudBackupRemote;
class CloudKeyStore;

// Works through the spooled upload jobs: reserves each upload with the service, sends the
// ciphertext to the signed storage address, confirms it, and retries failures on a growing
// schedule (30 s doubling up to 6 hours). A job that fails with a stop code is kept as
// `stopped` and never tried again.
//
// Passes run one at a time on a thread of the worker's own, never on the user-interface
// thread; the exclusive lock on ".worker.lock" (waited for on that thread) keeps workers of
// other processes out of the same spool. Nothing in the system builds or starts one.
class CloudUploadWorker : public QObject {
 public:
  CloudUploadWorker(std::shared_ptr<CloudSpool> spool, std::shared_ptr<CloudBackupRemote> remote,
                    std::shared_ptr<CloudKeyStore> keys, std::shared_ptr<Clock> clock, QObject* parent = nullptr);
  ~CloudUploadWorker() override;

  // A drain every 60 seconds, and one now.
  void start();
  // Asks for a pass; a request during a pass causes exactly one more. Answers the drain in
  // progress, which fails only with an error that is no CloudException, file-system or format
  // error.
  QFuture<void> drain();

  // min(30 × 2^min(attempts − 1, 10), 21,600) seconds.
  [[nodiscard]] static int64_t retryDelaySeconds(int64_t attempts);

 private:
  void drainRequestedJobs();
  void guardedDrain();
  void attempt(CloudUploadJob job);
  bool completeExisting(const CloudUploadJob& job, const QString& credential);
  OrderedJson reserve(const CloudUploadJob& job, const QString& credential);
  void upload(CloudUploadJob& job, const QString& credential);
  void complete(const CloudUploadJob& job, const QString& credential);
  void retry(CloudUploadJob job, const QString& code);
  [[nodiscard]] DateTime now() const;

  std::shared_ptr<CloudSpool> spool_;
  std::shared_ptr<CloudBackupRemote> remote_;
  std::shared_ptr<CloudKeyStore> keys_;
  std::shared_ptr<Clock> clock_;
  QThreadPool pool_;
  std::mutex mutex_;
  bool requested_ = false;
  bool inProgress_ = false;
  QFuture<void> current_;
  QPointer<QTimer> timer_;
};

// The scheduler's hook after each successful scheduled backup. It does nothing: no archive
// leaves the machine.
[[nodiscard]] CloudBackupHook registerCloudBackup();

}  // namespace orvanta
