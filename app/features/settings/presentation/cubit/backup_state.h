#pragma once

#include "core/backup/restore_candidate.h"
#include "core/utils/date_time.h"

#include <QString>

#include <optional>

namespace orvanta {

enum class BackupRunStatus { idle, running, succeeded, failed };

enum class RestoreStage {
  idle,
  validating,
  passphraseNeeded,
  reviewing,
  rejected,
  preparing,
  readyToRestart,
  relaunching,
  restartManually
};

// What the backup section shows: where backups go, how recent the last one is, the manual run
// and where the restore flow stands.
struct BackupState {
  QString directoryPath;  // normalised
  bool usingDefaultDirectory = true;
  bool directoryAvailable = true;  // always true for the default folder
  std::optional<DateTime> lastBackupAt;
  std::optional<QString> lastBackupPath;
  bool lastBackupStale = false;  // no last backup, or one more than 48 hours old
  std::optional<DateTime> lastAutoFailureAt;
  BackupRunStatus backupStatus = BackupRunStatus::idle;
  std::optional<QString> backupErrorCode;  // a failed run's code, or PERMISSION_DENIED
  std::optional<QString> backupWarningText;
  RestoreStage restoreStage = RestoreStage::idle;
  // The validated, staged archive awaiting the user's decision; compared by its id.
  std::optional<RestoreCandidate> candidate;
  bool candidateStale = false;  // the archive was created more than 48 hours ago
  std::optional<QString> restoreErrorCode;
  // How far the check of the archive has come, 0..100, while validating.
  int restoreProgress = 0;

  // While busy every action of the section is disabled, and the operations do nothing.
  [[nodiscard]] bool isBusy() const {
    return backupStatus == BackupRunStatus::running || restoreStage != RestoreStage::idle;
  }

  // A member left empty keeps its value; an inner none clears the field.
  struct Changes {
    std::optional<QString> directoryPath = std::nullopt;
    std::optional<bool> usingDefaultDirectory = std::nullopt;
    std::optional<bool> directoryAvailable = std::nullopt;
    std::optional<std::optional<DateTime>> lastBackupAt = std::nullopt;
    std::optional<std::optional<QString>> lastBackupPath = std::nullopt;
    std::optional<bool> lastBackupStale = std::nullopt;
    std::optional<std::optional<DateTime>> lastAutoFailureAt = std::nullopt;
    std::optional<BackupRunStatus> backupStatus = std::nullopt;
    std::optional<std::optional<QString>> backupErrorCode = std::nullopt;
    std::optional<std::optional<QString>> backupWarningText = std::nullopt;
    std::optional<RestoreStage> restoreStage = std::nullopt;
    std::optional<std::optional<RestoreCandidate>> candidate = std::nullopt;
    std::optional<bool> candidateStale = std::nullopt;
    std::optional<std::optional<QString>> restoreErrorCode = std::nullopt;
    std::optional<int> restoreProgress = std::nullopt;
  };
  [[nodiscard]] BackupState copyWith(const Changes& c) const {
    BackupState next = *this;
    if (c.directoryPath) next.directoryPath = *c.directoryPath;
    if (c.usingDefaultDirectory) next.usingDefaultDirectory = *c.usingDefaultDirectory;
    if (c.directoryAvailable) next.directoryAvailable = *c.directoryAvailable;
    if (c.lastBackupAt) next.lastBackupAt = *c.lastBackupAt;
    if (c.lastBackupPath) next.lastBackupPath = *c.lastBackupPath;
    if (c.lastBackupStale) next.lastBackupStale = *c.lastBackupStale;
    if (c.lastAutoFailureAt) next.lastAutoFailureAt = *c.lastAutoFailureAt;
    if (c.backupStatus) next.backupStatus = *c.backupStatus;
    if (c.backupErrorCode) next.backupErrorCode = *c.backupErrorCode;
    if (c.backupWarningText) next.backupWarningText = *c.backupWarningText;
    if (c.restoreStage) next.restoreStage = *c.restoreStage;
    if (c.candidate) next.candidate = *c.candidate;
    if (c.candidateStale) next.candidateStale = *c.candidateStale;
    if (c.restoreErrorCode) next.restoreErrorCode = *c.restoreErrorCode;
    if (c.restoreProgress) next.restoreProgress = *c.restoreProgress;
    return next;
  }

  friend bool operator==(const BackupState&, const BackupState&) = default;
};

}  // namespace orvanta
