/*
 * Makes a local backup by itself when the last one is old enough. A one-shot timer leads to the
 * first check, which then sets up a repeating timer; each tick only asks whether a backup is due.
 * A due run goes through creation, recording, pruning and an optional success hook, chained as
 * continuations so that the calling thread does not wait. One flag keeps runs from overlapping and
 * is cleared before the returned future is settled, so whoever reacts to that future can start
 * another run.
 */
#include "core/backup/backup_scheduler.h"

#include "core/backup/backup_preferences.h"
#include "core/backup/backup_service.h"
#include "core/edition/app_edition.h"
#include "core/utils/clock.h"
#include "core/utils/continuation_context.h"
#include "core/utils/logger.h"

#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QTimer>

namespace orvanta {


BackupScheduler::BackupScheduler(std::shared_ptr<BackupService> service, std::shared_ptr<BackupPreferences> preferences,
                                 RestoreLayout layout, std::shared_ptr<Clock> clock, BackupSuccessCallback onLocalSuccess,
                                 Timings timings, QObject* parent)
    : QObject(parent),
      service_(std::move(service)),
      preferences_(std::move(preferences)),
      layout_(std::move(layout)),
      clock_(std::move(clock)),
      onLocalSuccess_(std::move(onLocalSuccess)),
      timings_(timings) {}

BackupScheduler::~BackupScheduler() { stop(); }

void BackupScheduler::start() {
  if (started_) return;
  started_ = true;
  auto* timer = new QTimer(this);
  timer->setSingleShot(true);
  timer->setInterval(timings_.initialDelay);
  connect(timer, &QTimer::timeout, this, &BackupScheduler::firstCheck);
  timer_ = timer;
  timer->start();
}

// Only the timer is stopped. A backup under way carries on and keeps `running_` set until it
// settles, so calling start() again meanwhile cannot cause a second run beside it.
void BackupScheduler::stop() {
  if (timer_) {
    timer_->stop();
    timer_->deleteLater();
  }
  timer_ = nullptr;
  started_ = false;
}

void BackupScheduler::firstCheck() {
  if (!started_) return;
  // This method runs from that timer's own signal, so the timer is deleted later and not on the
  // spot.
  if (timer_) timer_->deleteLater();
  (void)runIfDue();
  auto* periodic = new QTimer(this);
  periodic->setInterval(timings_.interval);
  connect(periodic, &QTimer::timeout, this, [this] { (void)runIfDue(); });
  timer_ = periodic;
  periodic->start();
}

QString BackupScheduler::resolveDestination() const {
  const auto chosen = preferences_->directory();
  // An empty stored folder counts as none chosen.
  return windowsEditionDirectory(chosen && !chosen->isEmpty() ? *chosen : layout_.defaultBackupDirectory());
}

// The future gives true once a local backup has been written and pruning is over, and false when
// none was due, allowed or successful. Errors thrown during the run arrive as the future's
// exception.
QFuture<bool> BackupScheduler::runIfDue() {
  if (running_ || !preferences_->autoBackupEnabled()) return QtFuture::makeReadyFuture(false);
  if (layout_.isPendingRestore()) {
    Logger::info(QStringLiteral("Skipping scheduled backup; a restore is pending"));
    return QtFuture::makeReadyFuture(false);
  }
  // This one instant serves for the due check, the backup and its record, so the recorded time is
  // when the run began and not when it ended.
  const DateTime now = DateTime::fromQDateTime(clock_->now()).toLocal();
  if (const auto last = preferences_->lastBackupAt()) {
    const int64_t age = now.microsecondsSinceEpoch() - last->microsecondsSinceEpoch();
    // A negative age appears when the clock has been set back. Without this branch it would pass
    // for a recent backup, and with a last backup dated ten days ahead none would be made for more
    // than ten days.
    if (age < 0) {
      Logger::info(QStringLiteral("The last backup time lies in the future; a backup is due now"));
    } else if (age < kDueSeconds * 1'000'000) {
      return QtFuture::makeReadyFuture(false);
    }
  }

  running_ = true;
  auto promise = std::make_shared<QPromise<bool>>();
  promise->start();
  // The scheduler may be gone when an answer arrives: its continuations then only settle the
  // promise, so a caller waiting on the returned future is never left hanging.
  const QPointer<BackupScheduler> self(this);
  const auto fail = [self, promise](std::exception_ptr error) {
    if (self) self->running_ = false;
    promise->setException(std::move(error));
    promise->finish();
  };
  try {
    const QString folder = resolveDestination();
    service_->createBackup(folder, now, BackupKind::scheduled)
        .then(continuationContext(this), [this, self, promise, fail, folder, now](const BackupResult& result) {
          if (!self) {
            promise->addResult(false);
            promise->finish();
            return;
          }
          try {
            if (!result.succeeded) {
              // The message is preferred, then the code, then a fixed text, so the record is not
              // left without a reason.
              const QString text = result.message.value_or(result.errorCode.value_or(QStringLiteral("backup failed")));
              Logger::warning(QStringLiteral("Scheduled backup failed: ") + text);
              // The last success time stays as it was, so the backup is still due and the next
              // tick tries again.
              preferences_->recordFailure(now, text);
              running_ = false;
              promise->addResult(false);
              promise->finish();
              return;
            }
            // Recorded before pruning, so a failure to prune does not make a finished backup look
            // as if it never happened. A successful result must carry its file, which is
            // dereferenced here.
            preferences_->recordBackup(now, *result.file);
            for (const BackupProblem& warning : result.warnings) {
              Logger::warning(QStringLiteral("Scheduled backup warning (%1): %2").arg(warning.code(), warning.message()));
            }
            service_->pruneBackups(folder, preferences_->retentionCount(), result.file)
                .then(continuationContext(this), [this, self, promise, result](int) {
                  if (!self) {
                    promise->addResult(true);
                    promise->finish();
                    return;
                  }
                  Logger::info(QStringLiteral("Scheduled backup written to ") + QFileInfo(*result.file).fileName());
                  if (onLocalSuccess_) {
                    try {
                      // The hook's future is not waited for, and its failure is only logged. The
                      // handler here takes errors that arrive later, and the catch below takes
                      // those thrown by the call itself.
                      onLocalSuccess_(result).onFailed(continuationContext(this), [](const std::exception& e) {
                        Logger::warning(QStringLiteral("Cloud backup hook failed; local backup is safe"), QString::fromUtf8(e.what()));
                      });
                    } catch (const std::exception& e) {
                      Logger::warning(QStringLiteral("Cloud backup hook failed; local backup is safe"), QString::fromUtf8(e.what()));
                    }
                  }
                  running_ = false;
                  promise->addResult(true);
                  promise->finish();
                })
                .onFailed(continuationContext(this), [fail] { fail(std::current_exception()); });
          } catch (...) {
            fail(std::current_exception());
          }
        })
        .onFailed(continuationContext(this), [fail] { fail(std::current_exception()); });
  } catch (...) {
    // Reached when something throws before the chain is in place, such as reading the folder
    // setting. The caller still gets a future and the flag is released.
    fail(std::current_exception());
  }
  return promise->future();
}

}  // namespace orvanta
