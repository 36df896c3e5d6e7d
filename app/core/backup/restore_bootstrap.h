#pragma once

#include "core/backup/backup_problem.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_layout.h"
#include "core/backup/restore_outcome.h"
#include "core/backup/restore_progress.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppDatabase;
class BackupService;
class Clock;
class PreferencesStore;

// Carries out a prepared restore at the start of the process, before anything opens the
// database: recovery archive of the current data, the live file moved aside, the staged copy put
// in its place, images and preferences applied, the new file opened and checked, then commit or
// rollback. It first works out from the files alone how far an interrupted attempt came, so a
// crash at any step leaves a state the next start continues from; where the files allow no safe
// continuation it asks start-up to stop instead of guessing.
//
// The commit point is the moment the restored file has opened and passed its checks: after it,
// a failing clean-up step is logged and never turns into a rollback. The restored database is
// closed before any file of a rollback is renamed.
class RestoreBootstrap {
 public:
  // Opens the live file the way start-up does (AppDatabase::openFile).
  using OpenDatabase = std::function<std::shared_ptr<AppDatabase>(const QString& file)>;
  // Called as each step that changes the files has finished, with the step's name (a crash test
  // ends the process there).
  using StepHook = std::function<void(const char* step)>;

  RestoreBootstrap(RestoreLayout layout, std::shared_ptr<BackupService> service, std::shared_ptr<PendingRestoreStore> store,
                   std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<Clock> clock, OpenDatabase openDatabase = {});

  // Never throws. Blocks; run it off the user-interface thread.
  [[nodiscard]] RestoreBoot run();

  void setStepHook(StepHook hook) { hook_ = std::move(hook); }
  // Where the start window reads the stage; the recovery archive's own stages come from the
  // backup service, which is given the same object.
  void setProgress(std::shared_ptr<RestoreProgress> progress) { progress_ = std::move(progress); }

  // The file states of one marker, as `run` classifies them.
  struct FileState {
    bool live = false, staged = false, aside = false, failed = false, promoted = false;
    friend bool operator==(const FileState&, const FileState&) = default;
  };
  [[nodiscard]] FileState fileState(const PendingRestoreMarker& marker) const;

 private:
  RestoreBoot apply(const PendingRestoreMarker& marker);
  std::optional<RestoreBoot> writeRecoveryPoint(const PendingRestoreMarker& marker);
  RestoreBoot abortUntouched(const PendingRestoreMarker& marker, const BackupProblem& problem);
  std::optional<RestoreBoot> moveLiveAside(const PendingRestoreMarker& marker);
  std::optional<RestoreBoot> promote(const PendingRestoreMarker& marker);
  RestoreBoot rollbackAsideToLive(const PendingRestoreMarker& marker, const BackupProblem& problem, bool logLine);
  RestoreBoot finishRolledBackPromoted(const PendingRestoreMarker& marker);
  RestoreBoot finishPromoted(const PendingRestoreMarker& marker);
  void applyPreferences(const PendingRestoreMarker& marker);
  void restorePreferenceSnapshot(const PendingRestoreMarker& marker);
  // `committed`: an earlier start passed the commit point (its success line is logged), so the
  // file already passed these checks and its own audit row may have changed the row counts.
  std::shared_ptr<AppDatabase> openAndCheck(const PendingRestoreMarker& marker, bool committed);
  RestoreBoot commitSuccess(const PendingRestoreMarker& marker, std::shared_ptr<AppDatabase> database);
  RestoreBoot rollbackPromoted(const PendingRestoreMarker& marker, const BackupProblem& problem);
  void recordOutcome(const RestoreOutcome& outcome);
  // The common end of every rollback: the outcome kept, the marker and the restore's files gone.
  RestoreBoot endRollback(const PendingRestoreMarker& marker, const RestoreOutcome& outcome, bool removeStaged);
  void appendLog(const PendingRestoreMarker& marker, const std::optional<QString>& failureCode);
  [[nodiscard]] std::optional<QString> loggedOutcome(const QString& id) const;
  [[nodiscard]] std::optional<QString> readRecoveryPath(const PendingRestoreMarker& marker) const;
  [[nodiscard]] QString backupDirectory() const;
  [[nodiscard]] bool mutated(const PendingRestoreMarker& marker) const;
  [[nodiscard]] static RestoreBoot hardStop();
  void step(const char* name) const;
  void enterStage(RestoreStartStage stage) const;

  RestoreLayout layout_;
  std::shared_ptr<BackupService> service_;
  std::shared_ptr<PendingRestoreStore> store_;
  std::shared_ptr<PreferencesStore> preferences_;
  std::shared_ptr<Clock> clock_;
  OpenDatabase openDatabase_;
  StepHook hook_;
  std::shared_ptr<RestoreProgress> progress_;
};

// The outcome of the last finished restore, kept in R/restore-outcome.json from just before the
// restore's marker goes until the user has been told (RestoreOutcomeInbox's taking clears it), so
// a start that ends between the two still tells it at the next start.
[[nodiscard]] std::optional<RestoreOutcome> readRestoreOutcomeRecord(const RestoreLayout& layout);
void clearRestoreOutcomeRecord(const RestoreLayout& layout);

// Removes the replaced databases (aside-<id>.db) of restores whose success is logged, as a start
// does that finds one a killed commit left; answers how many went. Only while no restore runs.
int removeCommittedAsideFiles(const RestoreLayout& layout);

// RestoreOutcome of a problem: kind failed, or rolledBackFailed with `rollbackFailed`.
[[nodiscard]] RestoreOutcome restoreOutcomeFromProblem(const BackupProblem& problem, bool rollbackFailed = false);
// The success outcome; its message lists the warnings after the success text.
[[nodiscard]] RestoreOutcome restoreOutcomeSucceeded(const DateTime& backupCreatedAt, const std::optional<QString>& recoveryArchive,
                                                     const std::vector<BackupProblem>& warnings);

}  // namespace orvanta
