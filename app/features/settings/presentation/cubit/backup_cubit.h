#pragma once

#include "core/backup/restore_layout.h"
#include "core/state/cubit.h"
#include "features/settings/presentation/cubit/backup_state.h"

#include <QFuture>

#include <functional>
#include <memory>

namespace orvanta {

class BackupPreferences;
class BackupScheduler;
class BackupService;
class Clock;

// The state holder of the backup section, one per shown section. It only sequences the backup
// service, the backup preferences, the validator and the restore coordinator and turns their
// answers into states. Every operation except load is asynchronous and finishes after its last
// state; an operation called while the state is busy does nothing (see each one).
// User-interface thread only.
class BackupCubit : public Cubit<BackupState> {
 public:
  struct Dependencies {
    std::shared_ptr<BackupService> service;
    std::shared_ptr<BackupPreferences> preferences;
    std::shared_ptr<BackupScheduler> scheduler;  // where backups go
    RestoreLayout layout;                        // whether a restore is prepared
    std::shared_ptr<Clock> clock;
    // True while a user is signed in who holds the settings right; asked at each call.
    std::function<bool()> mayChangeSettings;
    // Closes the database and starts the program again; answers false when it could not.
    std::function<QFuture<bool>()> relaunchApp;
  };

  explicit BackupCubit(Dependencies dependencies);

  // Re-reads the folder and the backup record; finds a restore already prepared.
  void load();
  QFuture<void> createBackup();
  QFuture<void> chooseDirectory(const QString& path);
  // Only in stage readyToRestart. On success the process ends and nothing more is published.
  QFuture<void> relaunch();
  // The holder's clock, as the section measures ages.
  [[nodiscard]] DateTime now() const;

 private:
  [[nodiscard]] BackupState refreshed(const BackupState& from) const;
  void change(const BackupState::Changes& changes) { emitState(state().copyWith(changes)); }

  Dependencies deps_;
};

}  // namespace orvanta
