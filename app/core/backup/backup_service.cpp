/*
 * Builds a backup archive from a copy of the database, publishes it under a free name, and clears
 * away old or abandoned files. Both backup calls queue on the operation lock and run inside
 * guarded, which turns exceptions into failed results. Each makes a snapshot in a scratch folder
 * and hands it to archiveSnapshot, which builds the manifest, streams the container, verifies the
 * result and only then renames it. Retention and start-up cleaning recognise files by their names,
 * so their patterns must stay in step with the names made in fileNameFor, scratchFolderTemplate
 * and archiveSnapshot.
 */
#include "core/backup/backup_service.h"

#include "core/backup/backup_media.h"
#include "core/backup/backup_operation_lock.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/backup/sha256.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/utils/atomic_file.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "core/utils/memory_release.h"
#include "core/utils/no_replace_rename.h"
#include "core/utils/ordered_json.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvanta {

namespace lim = backup_limits;

namespace {

// Held without the dot, because QFileInfo::suffix() answers without it; code that builds or cuts
// names accounts for the dot itself.
const QString kExtension = QStringLiteral("qorb");
constexpr qsizetype kDigestHexLength = 64;

// Buffered writes to a file descriptor, hashing what passes.
class ArchiveWriter {
 public:
  // O_EXCL makes an existing file an error, so archiveSnapshot unlinks a leftover of the same name
  // first.
  explicit ArchiveWriter(const QString& path) : path_(path) {
    fd_ = ::open(path.toLocal8Bit().constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "create " + path.toStdString());
    buffer_.reserve(kBuffer);
  }
  // Closes without flushing: bytes still in the buffer are dropped, so a file is complete only
  // after finish().
  ~ArchiveWriter() {
    if (fd_ >= 0) ::close(fd_);
  }
  void write(const char* data, size_t size) {
    // Flushing first keeps the byte order. With 700,000 bytes buffered, a chunk of 400,000 would
    // pass the 1,048,576 limit, so the buffer goes out and the chunk starts a new one; a chunk of
    // 2 MiB goes straight to the file.
    if (buffer_.size() + size > kBuffer) flush();
    if (size >= kBuffer) {
      writeAll(data, size);
      return;
    }
    buffer_.insert(buffer_.end(), data, data + size);
  }
  // Writes `data` over the start of the file, after what is buffered.
  void overwriteHead(const char* data, size_t size) {
    // In a small archive the provisional head may still be in the buffer. Without this flush,
    // finish() would write it at offset 0, over the new head.
    flush();
    size_t done = 0;
    while (done < size) {
      // pwrite takes its own offset and leaves the file position alone; a short write continues
      // from what is done.
      const ssize_t wrote = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) throw std::system_error(errno, std::generic_category(), "write " + path_.toStdString());
      done += static_cast<size_t>(wrote);
    }
  }
  void finish() {
    flush();
    // The data must be on disk before archiveSnapshot renames the file, or a power cut could leave
    // a final name on incomplete content.
    if (::fsync(fd_) != 0) throw std::system_error(errno, std::generic_category(), "fsync " + path_.toStdString());
    ::close(fd_);
    // Keeps the destructor from closing a descriptor number that another thread may have been
    // given since.
    fd_ = -1;
  }

 private:
  static constexpr size_t kBuffer = 1 << 20;
  void flush() {
    writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  void writeAll(const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
      // write may take fewer bytes than asked, so the loop goes on from the first unwritten byte;
      // an interrupted call is repeated.
      const ssize_t wrote = ::write(fd_, data + done, size - done);
      if (wrote < 0 && errno == EINTR) continue;
      if (wrote < 0) throw std::system_error(errno, std::generic_category(), "write " + path_.toStdString());
      done += static_cast<size_t>(wrote);
    }
  }
  QString path_;
  int fd_ = -1;
  std::vector<char> buffer_;
};


// Newest first: a stamp "YYYYMMDD-HHMMSS[-n]" in the name, else the modification time.
QString retentionKey(const QFileInfo& file) {
  // The key is compared as text, so its parts have fixed widths.
  // "orvanta-backup-20250314-091500-2" gives "20250314091500-0002", which sorts as newer than
  // "20250314091500-0001" from the same name without a number.
  static const QRegularExpression stamp(QStringLiteral("([0-9]{8})-([0-9]{6})(?:-([0-9]+))?"));
  const QRegularExpressionMatch match = stamp.match(file.completeBaseName());
  if (match.hasMatch()) {
    // archiveSnapshot numbers repeated names from 2, so a name without a number counts as 1.
    const QString sequence = match.captured(3).isEmpty() ? QStringLiteral("1") : match.captured(3);
    return match.captured(1) + match.captured(2) + QLatin1Char('-') + sequence.rightJustified(4, QLatin1Char('0'));
  }
  struct stat info {};
  // Stays 0 when stat fails, which makes the file sort as the oldest.
  int64_t micros = 0;
  if (::stat(file.filePath().toLocal8Bit().constData(), &info) == 0) {
    micros = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000 + info.st_mtim.tv_nsec / 1000;
  }
  // Padding to 20 digits makes text order equal number order. Present-day times have 16 digits and
  // so begin with "0000", which puts files without a stamp behind those stamped with a current
  // year.
  return QString::number(micros).rightJustified(20, QLatin1Char('0'));
}

// Sorts the matching files newest first and deletes from index keep onward. With keep 3 and five
// files, indexes 3 and 4 go; if the protected file is at index 4 it is passed over and four files
// remain.
int pruneClass(const QString& folder, const QString& prefix, const QString& suffix, int64_t keep,
               const std::optional<QString>& protectedFile) {
  if (keep < 0 || !QFileInfo(folder).isDir()) return 0;
  // A count of 0 still leaves the newest file in place.
  keep = std::max<int64_t>(keep, 1);
  std::vector<std::pair<QString, QFileInfo>> files;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot)) {
    // The prefix also keeps out archives being written, whose temporary names begin with a dot.
    if (file.fileName().startsWith(prefix) && file.suffix() == suffix) files.emplace_back(retentionKey(file), file);
  }
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  const QString kept = protectedFile ? QFileInfo(*protectedFile).absoluteFilePath() : QString();
  int deleted = 0;
  for (size_t i = static_cast<size_t>(keep); i < files.size(); ++i) {
    const QFileInfo& file = files[i].second;
    if (file.absoluteFilePath() == kept) continue;
    if (::unlink(file.filePath().toLocal8Bit().constData()) != 0) {
      // One failed delete ends the whole run; files deleted before it stay deleted and are not
      // reported as a count.
      throw std::system_error(errno, std::generic_category(), "delete " + file.filePath().toStdString());
    }
    ++deleted;
  }
  return deleted;
}

}  // namespace

// The messages are joined before the warnings are moved into the result. Without warnings, message
// stays unset.
BackupResult BackupResult::success(QString file, BackupManifest manifest, std::vector<BackupProblem> warnings) {
  BackupResult result;
  result.succeeded = true;
  result.file = std::move(file);
  result.manifest = std::move(manifest);
  if (!warnings.empty()) {
    QStringList messages;
    for (const BackupProblem& warning : warnings) messages << warning.message();
    result.message = messages.join(QStringLiteral("، "));
  }
  result.warnings = std::move(warnings);
  return result;
}

// Relies on the default of succeeded, which is false; file and manifest stay unset.
BackupResult BackupResult::failure(QString code, QString message) {
  BackupResult result;
  result.errorCode = std::move(code);
  result.message = std::move(message);
  return result;
}

// database_ and clock_ are copied because audit_ takes the parameters by move. This holds only
// while audit_ is declared after both in the class, since members are initialised in declaration
// order.
BackupService::BackupService(std::shared_ptr<AppDatabase> database, RestoreLayout layout,
                             std::shared_ptr<BackupOperationLock> lock, std::shared_ptr<PreferencesStore> preferences,
                             std::shared_ptr<RestoreCandidateValidator> validator, std::shared_ptr<Clock> clock)
    : database_(database),
      layout_(std::move(layout)),
      lock_(std::move(lock)),
      preferences_(std::move(preferences)),
      validator_(std::move(validator)),
      clock_(clock),
      audit_(std::move(database), std::move(clock)) {}

// Uses local time with zero-padded parts: 14 March 2025, 09:05:07 gives
// "orvanta-backup-20250314-090507.qorb" for a manual backup. Two backups can get the same name,
// for example after the clock is set back; archiveSnapshot settles that with a number.
QString BackupService::fileNameFor(const DateTime& time, BackupKind kind) {
  const DateTime::Fields f = time.toLocal().fields();
  const QString stamp = QStringLiteral("%1%2%3-%4%5%6")
                            .arg(f.year)
                            .arg(f.month, 2, 10, QLatin1Char('0'))
                            .arg(f.day, 2, 10, QLatin1Char('0'))
                            .arg(f.hour, 2, 10, QLatin1Char('0'))
                            .arg(f.minute, 2, 10, QLatin1Char('0'))
                            .arg(f.second, 2, 10, QLatin1Char('0'));
  // pruneBackupArtifacts and the archive draft pattern in removeInterruptedWork spell out these
  // prefixes again, so a change here must be made there too.
  const QString prefix = kind == BackupKind::preRestore ? QStringLiteral("orvanta-pre-restore") : QStringLiteral("orvanta-backup");
  return prefix + QLatin1Char('-') + stamp + QLatin1Char('.') + kExtension;
}

// The arguments are captured by value because the work runs later on another thread. The raw this
// means the service must outlive its queued work.
QFuture<BackupResult> BackupService::createBackup(const QString& targetFolder, const DateTime& now, BackupKind kind) {
  return lock_->run([this, targetFolder, now, kind] { return guarded([&] { return backupLive(targetFolder, now, kind); }); });
}

// Works on the given file and never touches database_, so it also serves an instance whose
// database is null.
QFuture<BackupResult> BackupService::createBackupFromFile(const std::optional<QString>& userId, const QString& file,
                                                          const QString& targetFolder) {
  return lock_->run([this, userId, file, targetFolder] { return guarded([&] { return backupFile(userId, file, targetFolder); }); });
}

// Captures a copy of the layout instead of this, so the queued work does not depend on the service
// still existing. It does not pass through guarded, so a failed delete stays an exception.
QFuture<int> BackupService::pruneBackups(const QString& backupFolder, int64_t keep, const std::optional<QString>& protectedFile) {
  return lock_->run([layout = layout_, backupFolder, keep, protectedFile] {
    return pruneBackupArtifacts(backupFolder, layout, keep, protectedFile);
  });
}

int BackupService::pruneBackupArtifacts(const QString& backupFolder, const RestoreLayout& layout, int64_t keep,
                                        const std::optional<QString>& protectedFile) {
  const QString restore = layout.restoreDirectory();
  // keep applies to the first class alone; the others have fixed counts. Only the two archive
  // classes in the backup folder honour the protected file.
  return pruneClass(backupFolder, QStringLiteral("orvanta-backup-"), kExtension, keep, protectedFile) +
         pruneClass(backupFolder, QStringLiteral("orvanta-pre-restore-"), kExtension, kPreRestoreKeep, protectedFile) +
         pruneClass(restore, QStringLiteral("aside-"), QStringLiteral("db"), kAsideKeep, std::nullopt) +
         pruneClass(restore, QStringLiteral("failed-"), QStringLiteral("db"), kFailedKeep, std::nullopt);
}

namespace {

const QString kUuidPattern = QStringLiteral("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");

// Catches every standard exception so that one stubborn file does not stop the rest of the
// cleaning. After an exception two warnings are logged, one with the reason and one with the path.
bool removeLeftover(const QString& path, bool folder) {
  bool removed = false;
  try {
    if (folder) {
      removed = removeTree(path);
    } else {
      deleteDatabaseFile(path);  // also the sidecars a killed SQLite writer left beside a copy
      removed = true;
    }
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Could not remove a leftover of interrupted backup work"), QString::fromUtf8(e.what()));
  }
  if (!removed) Logger::warning(QStringLiteral("Could not remove a leftover of interrupted backup work"), path);
  return removed;
}

}  // namespace

// Each entry must match both a name pattern and the expected kind, folder or file. Patterns are
// anchored at both ends, so a name that merely contains one of them is left alone.
bool BackupService::removeInterruptedWork(const RestoreLayout& layout, const QStringList& backupFolders) {
  // The six characters are what QTemporaryDir puts in place of the XXXXXX in
  // scratchFolderTemplate.
  static const QRegularExpression scratch(QStringLiteral("^\\.(scratch|candidate)-[A-Za-z0-9]{6}$"));
  static const QRegularExpression restoreFile(QStringLiteral("^(staged-%1\\.db|prefs-%1\\.json|promoted-%1\\.flag|pending-restore\\.%1\\.tmp)$").arg(kUuidPattern));
  static const QRegularExpression restoreFolder(QStringLiteral("^staged-media-%1$").arg(kUuidPattern));
  // A note, preference snapshot or outcome record whose atomic replacement was killed before
  // its rename.
  static const QRegularExpression restoreDraft(
      QStringLiteral("^\\.(recovery-%1\\.txt|prefs-%1\\.json|restore-outcome\\.json)\\.tmp-[A-Za-z0-9]{6}$").arg(kUuidPattern));
  // Has no place for a "-2" style number, because archiveSnapshot adds one only when it renames
  // the finished file.
  static const QRegularExpression archiveDraft(QStringLiteral("^\\.orvanta-(backup|pre-restore)-[0-9]+-[0-9]{6}\\.qorb\\.tmp$"));
  bool restoreLeftovers = false;
  const QDir restore(layout.restoreDirectory());
  if (restore.exists()) {
    for (const QFileInfo& entry : restore.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      const QString name = entry.fileName();
      // A link to a folder counts as a file here, so removeTree is never started on it.
      const bool isFolder = entry.isDir() && !entry.isSymLink();
      if (isFolder && scratch.match(name).hasMatch()) {
        // Not counted as a restore leftover, since an ordinary backup makes scratch folders too.
        removeLeftover(entry.filePath(), true);
      } else if (isFolder && restoreFolder.match(name).hasMatch()) {
        // The removal stands left of the || on purpose: the other way round, the first success
        // would short-circuit every later removal.
        restoreLeftovers = removeLeftover(entry.filePath(), true) || restoreLeftovers;
      } else if (!isFolder && restoreFile.match(name).hasMatch()) {
        restoreLeftovers = removeLeftover(entry.filePath(), false) || restoreLeftovers;
      } else if (!isFolder && !entry.isSymLink() && restoreDraft.match(name).hasMatch()) {
        removeLeftover(entry.filePath(), false);
      } else if (!isFolder && name == QLatin1String(".schema-reference.db")) {
        removeLeftover(entry.filePath(), false);
      }
    }
  }
  for (const QString& folder : backupFolders) {
    const QDir backups(folder);
    // An empty path must be skipped, because QDir would take it as the current directory.
    if (folder.isEmpty() || !backups.exists()) continue;
    for (const QFileInfo& entry : backups.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
      if (!entry.isSymLink() && archiveDraft.match(entry.fileName()).hasMatch()) {
        // ENOENT means the file is already gone, which is the wanted state.
        if (::unlink(entry.filePath().toLocal8Bit().constData()) != 0 && errno != ENOENT) {
          Logger::warning(QStringLiteral("Could not remove a half-written backup archive"), entry.filePath());
        }
      }
    }
  }
  // A preferences write killed before its rename leaves its temporary beside the file.
  const int preferenceDrafts =
      removeInterruptedReplacements(QDir(layout.dataDirectory()).filePath(QString::fromLatin1(kPreferencesFileName)));
  if (preferenceDrafts > 0) Logger::info(QStringLiteral("Removed what an interrupted preferences write left"));
  return restoreLeftovers;
}

// A BackupProblem keeps its own code and message. Other exceptions are reported as the general
// backup failure, with their details only in the log.
BackupResult BackupService::guarded(const std::function<BackupResult()>& work) const {
  // What the archive's buffers, the decoded copy and the checks' connections freed goes back to
  // the system once the work has ended, on every path.
  struct ReleaseMemory {
    ~ReleaseMemory() { releaseFreedMemory(); }
  } release;
  try {
    return work();
  } catch (const BackupProblem& problem) {
    audit_.record(AuditAction::backupFailed, OrderedJson{{"code", problem.code()}});
    return BackupResult::failure(problem.code(), problem.message());
  } catch (...) {
    Logger::error(QStringLiteral("Backup failed"), describeException(std::current_exception()));
    audit_.record(AuditAction::backupFailed, OrderedJson{{"code", "BACKUP_FAILED"}});
    return BackupResult::failure(BackupProblem::backupFailed.code(), BackupProblem::backupFailed.message());
  }
}

// Does nothing when no progress object was set, so the backup code can report stages without
// checking.
void BackupService::enterStage(RestoreStartStage stage, int64_t totalBytes, const QString& growingFile) const {
  if (progress_) progress_->enter(stage, totalBytes, growingFile);
}

// Scratch folders are placed in the restore area because removeInterruptedWork looks for them
// there after a killed run.
QString BackupService::scratchFolderTemplate() const {
  if (!QDir().mkpath(layout_.restoreDirectory())) throw BackupFileError("could not create folder", layout_.restoreDirectory());
  return QDir(layout_.restoreDirectory()).filePath(QStringLiteral(".scratch-XXXXXX"));
}

BackupResult BackupService::backupLive(const QString& targetFolder, const DateTime& now, BackupKind kind) const {
  if (!database_) throw BackupProblem::backupFailed;
  // Checked when the queued work runs, not when it was requested, so a restore that became pending
  // in between is noticed.
  if (layout_.isPendingRestore()) throw BackupProblem::restorePending;
  QTemporaryDir scratch(scratchFolderTemplate());
  if (!scratch.isValid()) throw BackupFileError("could not create scratch folder", layout_.restoreDirectory());
  const QString snapshot = scratch.filePath(QStringLiteral("snapshot.db"));
  // VACUUM INTO needs a target that is missing or empty, which the fresh scratch folder provides.
  // The wait keeps the next steps from reading a half-written copy.
  database_->run([snapshot](AppDatabase& db) { db.execute("VACUUM INTO ?", {snapshot}); }).waitForFinished();
  requireDeleteJournal(snapshot);
  // The live database is recorded with the schema version of the running program, whereas
  // backupFile reads the version from its copy because the file may differ.
  return archiveSnapshot(snapshot, targetFolder, now, kind, AppDatabase::kSchemaVersion);
}

BackupResult BackupService::backupFile(const std::optional<QString>& userId, const QString& file,
                                       const QString& targetFolder) const {
  QTemporaryDir scratch(scratchFolderTemplate());
  if (!scratch.isValid()) throw BackupFileError("could not create scratch folder", layout_.restoreDirectory());
  const QString snapshot = scratch.filePath(QStringLiteral("snapshot.db"));
  // The copy grows to about the size of the file (a little less: VACUUM leaves no free pages).
  enterStage(RestoreStartStage::recoveryCopy, QFileInfo(file).size(), snapshot);
  vacuumIntoFile(file, snapshot);
  // The audit row goes into the copy before it is archived, so it travels in the recovery archive
  // and the source file does not get it.
  audit_.recordInFile(snapshot, QFileInfo(file).fileName(), userId);
  requireDeleteJournal(snapshot);
  const int64_t schemaVersion = readUserVersion(snapshot);
  return archiveSnapshot(snapshot, targetFolder, DateTime::fromQDateTime(clock_->now()).toLocal(), BackupKind::preRestore,
                         schemaVersion);
}

// The snapshot must not change during this call: the plan measures it, the stream reads it and the
// integrity check reads it at the same time.
BackupResult BackupService::archiveSnapshot(const QString& snapshot, const QString& targetFolder, const DateTime& now,
                                            BackupKind kind, int64_t schemaVersion) const {
  if (!QDir().mkpath(targetFolder)) throw BackupFileError("could not create folder", targetFolder);
  // The copy's integrity check is the longest step: it runs on its own connection and thread
  // while the archive is built, written and decoded again. Leaving this function early waits for
  // it, so it never outlives the scratch folder.
  std::future<std::optional<BackupProblem>> integrity =
      std::async(std::launch::async, [snapshot] { return integrityProblem(snapshot); });
  BackupManifest manifest;
  manifest.rowCounts = readRowCounts(snapshot);
  // Collected once, so the list of missing images and the container plan are based on the same
  // set.
  const BackupMedia media = collectBackupMedia(layout_);
  QStringList names;
  for (const auto& image : media) names << image.first;
  const QStringList missing = missingBackupMedia(snapshot, names);
  const ContainerPlan plan = planBackupContainer(snapshot, media);

  manifest.formatVersion = 3;
  manifest.appVersion = QStringLiteral("1.0.0");
  manifest.schemaVersion = schemaVersion;
  manifest.createdAt = now.toLocal();
  // The payload is hashed as it is written, in one pass: the manifest line goes first with a
  // stand-in of the digest's length and is written again over itself once the digest is known.
  manifest.payloadSha256 = QString(kDigestHexLength, QLatin1Char('0'));
  manifest.payloadBytes = plan.containerBytes();
  manifest.kind = kind;
  manifest.preferences = captureBusinessPreferences(*preferences_);
  manifest.mediaEntries = plan.entries;
  // Only the listed names are capped; the count on the next line covers all missing images.
  manifest.missingMedia = missing.mid(0, lim::kMissingListed);
  manifest.missingMediaCount = missing.size();
  const QByteArray provisional = manifest.encode();
  // Checked before a file is created. The final line must have the same length, so the check holds
  // for it too.
  if (provisional.size() > lim::kManifestBytes) throw BackupProblem::manifestTooLarge;

  const QString fileName = fileNameFor(now, kind);
  // Lies in the target folder so that the later rename stays within one file system. The dot and
  // ".tmp" keep it out of retention and let removeInterruptedWork find it.
  const QString temporary = QDir(targetFolder).filePath(QLatin1Char('.') + fileName + QStringLiteral(".tmp"));
  // Covers every early exit. After a successful rename the temporary name no longer exists and the
  // unlink simply fails unnoticed.
  struct RemoveTemporary {
    QString path;
    ~RemoveTemporary() { ::unlink(path.toLocal8Bit().constData()); }
  } removeTemporary{temporary};
  ::unlink(temporary.toLocal8Bit().constData());  // a leftover of a crashed attempt

  {
    // The inner block closes the file before it is verified.
    ArchiveWriter writer(temporary);
    writer.write(provisional.constData(), static_cast<size_t>(provisional.size()));
    // Ends the manifest line and is not hashed; the digest covers the container bytes alone.
    writer.write("\n", 1);
    Sha256 hash;
    enterStage(RestoreStartStage::recoveryArchive, plan.containerBytes());
    streamBackupContainer(plan, [&](const char* data, size_t size) {
      hash.update(data, size);
      writer.write(data, size);
      if (progress_) progress_->advance(static_cast<int64_t>(size));
    });
    manifest.payloadSha256 = hash.hexDigest();
    const QByteArray line = manifest.encode();
    // A different length would damage the file. With a provisional line of 1,000 bytes, the
    // newline is at offset 1,000 and the payload starts at 1,001; a line of 1,002 bytes would
    // overwrite the newline and the first payload byte.
    if (line.size() != provisional.size()) throw std::logic_error("the manifest changed length with its digest");
    writer.overwriteHead(line.constData(), static_cast<size_t>(line.size()));
    writer.finish();
  }
  enterStage(RestoreStartStage::recoveryCheck);
  // get() waits for the integrity thread and may be called only once on this future, so the
  // callback must not be run twice.
  if (auto problem = validator_->verifyWrittenArchive(temporary, [&integrity] { return integrity.get(); })) throw *problem;

  const QString stem = fileName.chopped(kExtension.size() + 1);
  QString finalPath;
  // Tries the plain name, then "-2", "-3" and so on. If "orvanta-backup-20250314-091500.qorb"
  // exists, the next try is "orvanta-backup-20250314-091500-2.qorb".
  for (int n = 1;; ++n) {
    const QString candidate = QDir(targetFolder).filePath(n == 1 ? fileName : QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(kExtension));
    // The rename itself tests whether the name is free, which leaves no gap in which another
    // process could take it.
    if (renameNoReplace(temporary.toLocal8Bit(), candidate.toLocal8Bit()) == 0) {
      finalPath = candidate;
      break;
    }
    // Only a taken name leads to another try; with other errors, such as a full disk, the loop
    // would never end.
    if (errno != EEXIST) throw std::system_error(errno, std::generic_category(), "publish " + candidate.toStdString());
  }
  // Syncing the folder makes the new name itself last through a power cut; the earlier fsync
  // covered the content only.
  fsyncPath(QFile::encodeName(targetFolder), O_RDONLY | O_DIRECTORY);

  // A pre-restore backup already got its row from backupFile, inside the copy.
  if (kind != BackupKind::preRestore) {
    audit_.record(AuditAction::backupCreated,
                  OrderedJson{{"kind", backupKindName(kind)}, {"schemaVersion", schemaVersion}, {"bytes", manifest.payloadBytes}},
                  QFileInfo(finalPath).fileName());
  }
  Logger::info(QStringLiteral("Backup written: %1 (%2 rows, %3 bytes)").arg(finalPath).arg(manifest.totalRows()).arg(manifest.payloadBytes));
  std::vector<BackupProblem> warnings;
  // Missing images do not fail the backup; they are reported beside the success.
  if (!missing.isEmpty()) warnings.push_back(BackupProblem::mediaMissing);
  return BackupResult::success(finalPath, std::move(manifest), std::move(warnings));
}

}  // namespace orvanta
