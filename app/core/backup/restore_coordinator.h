#pragma once

#include "core/backup/backup_audit.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_candidate.h"
#include "core/backup/restore_layout.h"

#include <QFuture>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class BackupOperationLock;
class BackupScheduler;
class Clock;
class PreferencesStore;
class RestoreCandidateValidator;

// What the owner agreed to when confirming the review.
struct RestoreConfirmation {
  // The review listed the candidate's delivery changes and the owner confirmed them. Without it
  // the marker keeps this device's routing values.
  bool deliveryChangesApproved = false;
};

// The running process's side of a restore: validates and stages a chosen archive for review,
// turns a confirmed candidate into the pending-restore marker, drops a candidate the owner
// cancelled, and restarts the program so that the next start carries the restore out. The
// running process never replaces its own database.
//
// All file work runs as jobs of the backup operation lock, never on the user-interface thread;
// the futures finish on the lock's thread (chain them with a context). Every future answers a
// value; none fails.
class RestoreCoordinator {
 public:
  // Starts `program` detached with `arguments`; false when it could not be started.
  using ProcessStarter = std::function<bool(const QString& program, const QStringList& arguments)>;
  // Ends the process with the code (std::exit in the program; tests record it).
  using ProcessExit = std::function<void(int code)>;

  // `scheduler` may be null (no automatic backups to stop).
  RestoreCoordinator(RestoreLayout layout, std::shared_ptr<BackupOperationLock> lock,
                     std::shared_ptr<PendingRestoreStore> store, std::shared_ptr<RestoreCandidateValidator> validator,
                     QPointer<BackupScheduler> scheduler, std::shared_ptr<PreferencesStore> preferences,
                     std::shared_ptr<AppDatabase> database, std::shared_ptr<Clock> clock);

  // Validates and stages the archive. The future reports progress while it runs: progress value
  // 0..100 and progress text the step's key (restoreValidationStepKey), for a QFutureWatcher.
  // The candidate carries the delivery changes the review must list.
  [[nodiscard]] QFuture<RestoreAttempt<RestoreCandidate>> review(const QString& archive,
                                                                 const std::optional<QString>& passphrase);

  // Checks the staged files are still what was validated, writes the marker, stops automatic
  // backups and audits the request. ALREADY_PENDING, STAGED_TAMPERED, MARKER_INVALID or
  // RESTORE_FAILED otherwise; nothing is written then.
  [[nodiscard]] QFuture<RestoreAttempt<PendingRestoreMarker>> prepare(const RestoreCandidate& candidate,
                                                                      const DateTime& requestedAt,
                                                                      const std::optional<QString>& requestingUserId,
                                                                      RestoreConfirmation confirmation = {});

  // Deletes a candidate that will not be restored: its staged file (with sidecars) and its
  // staged images folder. Never touches the files of a prepared restore. Faults are logged.
  QFuture<void> discard(const RestoreCandidate& candidate);

  [[nodiscard]] bool isPendingRestore() const { return layout_.isPendingRestore(); }

  // Closes the database, starts this program detached with "--orvanta-relaunch" and ends the
  // process with code 0 (every event loop quits; the return is then true). Answers false
  // (database closed, marker kept for a start by hand) when the new process could not be
  // started. Call it on the user-interface thread.
  bool closeAndRelaunch(const std::shared_ptr<AppDatabase>& database);

  // Tests replace the process start and exit.
  void setProcessHooks(ProcessStarter start, ProcessExit exit);

  [[nodiscard]] static QString relaunchFlag() { return QStringLiteral("--orvanta-relaunch"); }

 private:
  RestoreAttempt<PendingRestoreMarker> prepareNow(const RestoreCandidate& candidate, const DateTime& requestedAt,
                                                  const std::optional<QString>& requestingUserId,
                                                  BusinessPreferenceMap preferences);
  void stopScheduler();

  RestoreLayout layout_;
  std::shared_ptr<BackupOperationLock> lock_;
  std::shared_ptr<PendingRestoreStore> store_;
  std::shared_ptr<RestoreCandidateValidator> validator_;
  QPointer<BackupScheduler> scheduler_;
  std::shared_ptr<PreferencesStore> preferences_;
  BackupAudit audit_;
  ProcessStarter start_;
  ProcessExit exit_;
};

}  // namespace orvanta
