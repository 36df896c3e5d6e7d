#include "core/backup/pending_restore_step.h"

#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_preferences.h"
#include "core/backup/backup_service.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_bootstrap.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/config/preferences_store.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"

#include <QtConcurrent/QtConcurrentRun>

namespace orvanta {

namespace {

// After a kill, the next start removes what the interrupted backup, review or restore left; a
// restore killed after its marker went still owes its retention.
void clearInterruptedWork(const RestoreLayout& layout, const std::shared_ptr<PreferencesStore>& preferences) {
  try {
    const BackupPreferences settings(preferences);
    const std::optional<QString> chosen = settings.directory();
    const QString backups = chosen && !chosen->isEmpty() ? *chosen : layout.defaultBackupDirectory();
    QStringList folders{layout.defaultBackupDirectory()};
    if (backups != folders.front()) folders << backups;
    removeCommittedAsideFiles(layout);
    if (BackupService::removeInterruptedWork(layout, folders)) {
      BackupService::pruneBackupArtifacts(backups, layout, settings.retentionCount());
    }
  } catch (...) {
    Logger::warning(QStringLiteral("Could not clear what interrupted backup work left"),
                    describeException(std::current_exception()));
  }
}

}  // namespace

RestoreBoot runPendingRestore(const QString& dataFolder, std::shared_ptr<PreferencesStore> preferences,
                              const std::function<void(RestoreBootstrap&)>& configure, std::shared_ptr<RestoreProgress> progress) {
  const RestoreLayout layout(dataFolder, QStringLiteral("velmora.db"));
  // Nothing pending: nothing is built and nothing is created, but the outcome of a restore that
  // finished just before the last start ended is still told.
  if (!layout.isPendingRestore()) {
    clearInterruptedWork(layout, preferences);
    return RestoreBoot{nullptr, readRestoreOutcomeRecord(layout), false};
  }
  auto clock = std::make_shared<SystemClock>();
  auto lock = std::make_shared<BackupOperationLock>();
  auto store = std::make_shared<PendingRestoreStore>(layout);
  auto validator = std::make_shared<RestoreCandidateValidator>(layout, clock);
  auto service = std::make_shared<BackupService>(nullptr, layout, lock, preferences, validator, clock);
  RestoreBootstrap bootstrap(layout, service, store, preferences, clock);
  service->setProgress(progress);
  bootstrap.setProgress(std::move(progress));
  if (configure) configure(bootstrap);
  RestoreBoot boot = bootstrap.run();
  lock->waitForIdle();
  // A start that stopped hard leaves every file as it found it.
  if (!boot.hardStop && !layout.isPendingRestore()) clearInterruptedWork(layout, preferences);
  return boot;
}

QFuture<RestoreBoot> applyPendingRestore(const QString& dataFolder, std::shared_ptr<PreferencesStore> preferences,
                                         std::shared_ptr<RestoreProgress> progress) {
  // Nothing pending: what a start still owes (the leftovers of interrupted work, the outcome of a
  // restore that ended before) is a few folder listings, done here rather than on a pool thread
  // and back, which would hold up the database's open.
  if (!RestoreLayout(dataFolder, QStringLiteral("velmora.db")).isPendingRestore()) {
    return QtFuture::makeReadyFuture(runPendingRestore(dataFolder, std::move(preferences), {}, std::move(progress)));
  }
  // Off the user-interface thread: a recovery archive of a large database takes a while, and the
  // start window paints its progress meanwhile.
  return QtConcurrent::run([dataFolder, preferences = std::move(preferences), progress = std::move(progress)]() mutable {
    return runPendingRestore(dataFolder, std::move(preferences), {}, std::move(progress));
  });
}

}  // namespace orvanta
