#pragma once

#include "core/backup/restore_layout.h"

#include <QFuture>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class QTimer;

namespace orvanta {

class BackupPreferences;
class BackupService;
class Clock;
struct BackupResult;

// Called after each successful scheduled backup (the cloud hook); its failure is only logged.
using BackupSuccessCallback = std::function<QFuture<void>(const BackupResult&)>;

// The hook the cloud backup registers, called after each scheduled backup; an empty call does nothing.
struct CloudBackupHook {
  BackupSuccessCallback call;
};

// Writes a scheduled backup when one is due: first check 120 s after start, then every 6 hours.
// A backup is due when none is recorded, when the last one is 24 hours old or more, or when the
// recorded time lies in the future (the clock was set back). Lives on the user-interface thread;
// the backup itself runs on the operation lock's thread.
class BackupScheduler : public QObject {
 public:
  struct Timings {
    std::chrono::milliseconds initialDelay{std::chrono::seconds(120)};
    std::chrono::milliseconds interval{std::chrono::hours(6)};
  };
  static constexpr int64_t kDueSeconds = 86'400;

  BackupScheduler(std::shared_ptr<BackupService> service, std::shared_ptr<BackupPreferences> preferences, RestoreLayout layout,
                  std::shared_ptr<Clock> clock, BackupSuccessCallback onLocalSuccess, Timings timings, QObject* parent = nullptr);
  BackupScheduler(std::shared_ptr<BackupService> service, std::shared_ptr<BackupPreferences> preferences, RestoreLayout layout,
                  std::shared_ptr<Clock> clock, BackupSuccessCallback onLocalSuccess)
      : BackupScheduler(std::move(service), std::move(preferences), std::move(layout), std::move(clock),
                        std::move(onLocalSuccess), Timings{}) {}
  ~BackupScheduler() override;

  void start();
  void stop();
  [[nodiscard]] bool isStarted() const { return started_; }
  // True when it wrote a backup. A failed backup is recorded and answers false; errors of the
  // preferences store or of retention fail the future.
  QFuture<bool> runIfDue();
  // "backup.directory" when set and not empty, else the default backup folder.
  [[nodiscard]] QString resolveDestination() const;

 private:
  void firstCheck();

  std::shared_ptr<BackupService> service_;
  std::shared_ptr<BackupPreferences> preferences_;
  RestoreLayout layout_;
  std::shared_ptr<Clock> clock_;
  BackupSuccessCallback onLocalSuccess_;
  Timings timings_;
  QPointer<QTimer> timer_;
  bool started_ = false;
  bool running_ = false;
};

}  // namespace orvanta
