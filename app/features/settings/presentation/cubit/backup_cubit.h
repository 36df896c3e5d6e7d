#pragma once

#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_layout.h"
#include "core/state/cubit.h"
#include "features/settings/presentation/cubit/backup_state.h"

#include <QFuture>

#include <functional>
#include <memory>
#include <optional>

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
    // Answers true while a user is signed in whose account, read afresh, is active and holds the
    // settings right; asked at each call (a backup, a folder change, a restore), so a user
  // deactivated or demoted meanwhile is refused.
    std::function<QFuture<bool>()> mayChangeSettings;
    // Closes the database and starts the program again; answers false when it could not.
    std::function<QFuture<bool>()> relaunchApp;
    // Validates, stages, prepares and discards restore candidates. Without one every archive is
    // refused with RESTORE_FAILED.
    std::shared_ptr<RestoreCoordinator> coordinator;
  };

  explicit BackupCubit(Dependencies dependencies);

  // Re-reads the folder and the backup record; finds a restore already prepared.
  void load();
  QFuture<void> createBackup();
  QFuture<void> chooseDirectory(const QString& path);
  // Validates the archive at `path` as a restore candidate (stage validating, with progress).
  QFuture<void> inspectBackup(const QString& path);
  // Only in stage passphraseNeeded: validates the same archive again with the passphrase, passed
  // on exactly as typed and kept nowhere.
  QFuture<void> submitPassphrase(const QString& passphrase);
  // Only in stage reviewing: prepares the staged restore for the next start. `confirmation` says
  // whether the owner approved the delivery changes the review listed.
  QFuture<void> confirmRestore(const std::optional<QString>& actorUserId, RestoreConfirmation confirmation = {});
  // In stages passphraseNeeded, reviewing and rejected: abandons the flow; the staged candidate
  // (file and images) is deleted. The future finishes once it is.
  QFuture<void> cancelRestore();
  // Only in stage readyToRestart. On success the process ends and nothing more is published.
  QFuture<void> relaunch();
  // The holder's clock, as the section measures ages.
  [[nodiscard]] DateTime now() const;

 private:
  [[nodiscard]] BackupState refreshed(const BackupState& from) const;
  void change(const BackupState::Changes& changes) { emitState(state().copyWith(changes)); }
  QFuture<void> validate(const QString& path, const std::optional<QString>& passphrase);
  [[nodiscard]] QFuture<void> discard(const std::optional<RestoreCandidate>& candidate) const;
  QFuture<void> prepareRestore(const RestoreCandidate& candidate, const std::optional<QString>& actorUserId,
                               RestoreConfirmation confirmation);
  [[nodiscard]] bool isStale(const BackupManifest& manifest) const;

  // The settings right, asked afresh; false when no one can be asked or the asking failed.
  [[nodiscard]] QFuture<bool> askMayChangeSettings() const;
  QFuture<void> writeManualBackup();

  Dependencies deps_;
  std::optional<QString> inspectedPath_;
  bool askingRight_ = false;  // a folder change or a confirmation waits for the right's answer
};

}  // namespace orvanta
