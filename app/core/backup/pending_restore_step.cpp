#include "core/backup/pending_restore_step.h"

#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_service.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_bootstrap.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/config/preferences_store.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"

#include <QtConcurrent/QtConcurrentRun>

namespace orvanta {

RestoreBoot runPendingRestore(const QString& dataFolder, std::shared_ptr<PreferencesStore> preferences,
                              const std::function<void(RestoreBootstrap&)>& configure) {
  const RestoreLayout layout(dataFolder, QStringLiteral("velmora.db"));
  // Nothing pending: nothing is built and nothing is created, but the outcome of a restore that
  // finished just before the last start ended is still told.
  if (!layout.isPendingRestore()) return RestoreBoot{nullptr, readRestoreOutcomeRecord(layout), false};
  auto clock = std::make_shared<SystemClock>();
  auto lock = std::make_shared<BackupOperationLock>();
  auto store = std::make_shared<PendingRestoreStore>(layout);
  auto validator = std::make_shared<RestoreCandidateValidator>(layout, clock);
  auto service = std::make_shared<BackupService>(nullptr, layout, lock, preferences, validator, clock);
  RestoreBootstrap bootstrap(layout, service, store, std::move(preferences), clock);
  if (configure) configure(bootstrap);
  RestoreBoot boot = bootstrap.run();
  lock->waitForIdle();
  return boot;
}

QFuture<RestoreBoot> applyPendingRestore(const QString& dataFolder, std::shared_ptr<PreferencesStore> preferences) {
  // Off the user-interface thread: a recovery archive of a large database takes a while.
  return QtConcurrent::run([dataFolder, preferences = std::move(preferences)]() mutable {
    return runPendingRestore(dataFolder, std::move(preferences), {});
  });
}

}  // namespace orvanta
