#include "features/settings/presentation/cubit/backup_cubit.h"

#include "core/backup/backup_preferences.h"
#include "core/backup/backup_problem.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/utils/clock.h"
#include "core/utils/continuation_context.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace orvanta {

namespace {

QFuture<void> done() { return QtFuture::makeReadyFuture(); }

}  // namespace

BackupCubit::BackupCubit(Dependencies dependencies) : deps_(std::move(dependencies)) {}

DateTime BackupCubit::now() const { return DateTime::fromQDateTime(deps_.clock->now()); }

BackupState BackupCubit::refreshed(const BackupState& from) const {
  BackupState next = from;
  const std::optional<QString> chosen = deps_.preferences->directory();
  next.usingDefaultDirectory = !chosen || chosen->isEmpty();
  next.directoryPath = QDir::cleanPath(deps_.scheduler->resolveDestination());
  next.directoryAvailable = next.usingDefaultDirectory || QFileInfo(*chosen).isDir();
  next.lastBackupAt = deps_.preferences->lastBackupAt();
  next.lastBackupPath = deps_.preferences->lastBackupPath();
  next.lastAutoFailureAt = deps_.preferences->lastFailureAt();
  next.lastBackupStale = deps_.preferences->isStale(now());
  return next;
}

void BackupCubit::load() {
  BackupState next = refreshed(state());
  if (state().restoreStage == RestoreStage::idle && deps_.layout.isPendingRestore()) {
    next.restoreStage = RestoreStage::readyToRestart;
  }
  emitState(next);
}

QFuture<void> BackupCubit::createBackup() {
  if (state().isBusy()) return done();
  change({.backupStatus = BackupRunStatus::running, .backupErrorCode = std::optional<QString>(),
          .backupWarningText = std::optional<QString>()});
  const DateTime startedAt = now();
  return deps_.service->createBackup(deps_.scheduler->resolveDestination(), startedAt, BackupKind::manual)
      .then(continuationContext(this), [this, self = QPointer(this), startedAt](const BackupResult& result) {
        if (!self) return;
        if (result.succeeded && result.file) {
          try {
            deps_.preferences->recordBackup(startedAt, *result.file);
          } catch (const std::exception& error) {
            // The archive is written; only the record of it is missing.
            Logger::warning(QStringLiteral("Could not record the manual backup"), QString::fromUtf8(error.what()));
          }
          BackupState next = refreshed(state());
          next.backupStatus = BackupRunStatus::succeeded;
          next.backupWarningText = result.warnings.empty() ? std::nullopt : result.message;
          emitState(next);
          return;
        }
        BackupState next = refreshed(state());
        next.backupStatus = BackupRunStatus::failed;
        next.backupErrorCode = result.errorCode.value_or(QStringLiteral("BACKUP_FAILED"));
        emitState(next);
      });
}

QFuture<void> BackupCubit::chooseDirectory(const QString& path) {
  if (state().isBusy()) return done();
  if (!deps_.mayChangeSettings || !deps_.mayChangeSettings()) {
    BackupState next = refreshed(state());
    next.backupStatus = BackupRunStatus::failed;
    next.backupErrorCode = QStringLiteral("PERMISSION_DENIED");
    emitState(next);
    return done();
  }
  deps_.preferences->setDirectory(path);
  emitState(refreshed(state()));
  return done();
}

QFuture<void> BackupCubit::relaunch() {
  if (state().restoreStage != RestoreStage::readyToRestart) return done();
  change({.restoreStage = RestoreStage::relaunching});
  return deps_.relaunchApp().then(continuationContext(this), [this, self = QPointer(this)](QFuture<bool> answer) {
    if (!self) return;
    bool started = false;
    try {
      started = answer.result();
    } catch (...) {
      Logger::error(QStringLiteral("Relaunch after a prepared restore failed"), describeException(std::current_exception()));
    }
    if (!started) change({.restoreStage = RestoreStage::restartManually});
  });
}

}  // namespace orvanta
