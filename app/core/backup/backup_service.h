#pragma once

#include "core/backup/backup_archive.h"
#include "core/backup/backup_audit.h"
#include "core/backup/restore_layout.h"
#include "core/backup/restore_progress.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
class BackupOperationLock;
class Clock;
class PreferencesStore;
class RestoreCandidateValidator;

// One backup's outcome.
struct BackupResult {
  bool succeeded = false;
  std::optional<QString> file;
  std::optional<BackupManifest> manifest;
  std::optional<QString> errorCode;
  // On failure the problem's message; on success the warnings' messages joined with "، ".
  std::optional<QString> message;
  std::vector<BackupProblem> warnings;

  [[nodiscard]] static BackupResult success(QString file, BackupManifest manifest, std::vector<BackupProblem> warnings);
  [[nodiscard]] static BackupResult failure(QString code, QString message);
};

// Writes verified backup archives. Each backup copies the database into a scratch folder
// (VACUUM INTO), streams the archive to a hidden temporary name in the target folder, decodes
// and checks it again, and only then publishes it under the first free final name with a rename
// that never overwrites. The scratch folder and the temporary file are removed on every path.
//
// Every operation runs on the operation lock's thread, one at a time in arrival order; the
// returned futures complete there. Failures come back as a failed BackupResult (and an audit
// row), never as an exception.
class BackupService {
 public:
  static constexpr int kPreRestoreKeep = 5;
  static constexpr int kAsideKeep = 2;
  static constexpr int kFailedKeep = 2;

  // `database` is null in the instance of the start-up restore.
  BackupService(std::shared_ptr<AppDatabase> database, RestoreLayout layout, std::shared_ptr<BackupOperationLock> lock,
                std::shared_ptr<PreferencesStore> preferences, std::shared_ptr<RestoreCandidateValidator> validator,
                std::shared_ptr<Clock> clock);

  // A backup of the live database, stamped `now`. Refused with RESTORE_PENDING while a restore
  // is pending.
  [[nodiscard]] QFuture<BackupResult> createBackup(const QString& targetFolder, const DateTime& now,
                                                   BackupKind kind = BackupKind::manual);
  // The recovery point a restore writes of a closed database file (kind pre_restore, now).
  [[nodiscard]] QFuture<BackupResult> createBackupFromFile(const std::optional<QString>& userId, const QString& file,
                                                           const QString& targetFolder);

  // "orvanta-backup-YYYYMMDD-HHMMSS.qorb" ("orvanta-pre-restore-..." for a pre-restore backup).
  [[nodiscard]] static QString fileNameFor(const DateTime& time, BackupKind kind);

  // Retention on the operation lock's thread; answers the number of files deleted. `keep` below
  // 1 keeps 1 (a negative count deletes nothing), and `protectedFile` (the archive just written)
  // is never deleted.
  [[nodiscard]] QFuture<int> pruneBackups(const QString& backupFolder, int64_t keep,
                                          const std::optional<QString>& protectedFile = std::nullopt);
  // The four retention classes: backups (keep), pre-restore backups (5) in the backup folder,
  // set-aside and failed databases (2 each) in the restore area. Blocking.
  static int pruneBackupArtifacts(const QString& backupFolder, const RestoreLayout& layout, int64_t keep,
                                  const std::optional<QString>& protectedFile = std::nullopt);

  // What interrupted work left, removed at start-up while nothing is pending in the restore area
  // and before the database opens: the scratch and candidate folders of a killed backup or
  // review, the half-written ".orvanta-...qorb.tmp" archives in `backupFolders`, and the files of
  // a restore or review whose marker is gone (staged copies and images, preference snapshots,
  // promotion flags, marker drafts), and the temporaries of a killed preferences write beside
  // the data folder's preferences file. Only names of these patterns are touched; a published archive,
  // a set-aside or failed database and the restore log never are. Answers whether files of a
  // restore were among them (its retention then still has to run). Blocking; a file that cannot
  // be removed is logged and left.
  static bool removeInterruptedWork(const RestoreLayout& layout, const QStringList& backupFolders);

  [[nodiscard]] const RestoreLayout& layout() const { return layout_; }

  // Where the recovery archive of a restore's start tells how far it has come (the start window
  // reads it). Set before the first operation.
  void setProgress(std::shared_ptr<RestoreProgress> progress) { progress_ = std::move(progress); }

 private:
  void enterStage(RestoreStartStage stage, int64_t totalBytes = 0, const QString& growingFile = {}) const;
  BackupResult guarded(const std::function<BackupResult()>& work) const;
  BackupResult backupLive(const QString& targetFolder, const DateTime& now, BackupKind kind) const;
  BackupResult backupFile(const std::optional<QString>& userId, const QString& file, const QString& targetFolder) const;
  BackupResult archiveSnapshot(const QString& snapshot, const QString& targetFolder, const DateTime& now, BackupKind kind,
                               int64_t schemaVersion) const;
  [[nodiscard]] QString scratchFolderTemplate() const;

  std::shared_ptr<AppDatabase> database_;
  RestoreLayout layout_;
  std::shared_ptr<BackupOperationLock> lock_;
  std::shared_ptr<PreferencesStore> preferences_;
  std::shared_ptr<RestoreCandidateValidator> validator_;
  std::shared_ptr<Clock> clock_;
  BackupAudit audit_;
  std::shared_ptr<RestoreProgress> progress_;
};

}  // namespace orvanta
