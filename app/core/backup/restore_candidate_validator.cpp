#include "core/backup/restore_candidate_validator.h"

#include "core/backup/backup_archive.h"
#include "core/backup/backup_media.h"
#include "core/backup/database_file_ops.h"
#include "core/database/app_database.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <future>

#include <sys/statvfs.h>

namespace orvanta {

namespace {

void report(const RestoreCandidateValidator::Progress& progress, RestoreValidationStep step) {
  if (progress) progress(step);
}

bool countsMatch(const RowCounts& actual, const RowCounts& expected) {
  if (actual.size() != expected.size()) return false;
  return std::all_of(actual.begin(), actual.end(), [&](const auto& entry) {
    const auto found = std::find_if(expected.begin(), expected.end(), [&](const auto& e) { return e.first == entry.first; });
    return found != expected.end() && found->second == entry.second;
  });
}

// Opens the file as the system's database (migration ladder and open steps) and closes it again.
void openAsSystemDatabase(const QString& file) {
  const std::shared_ptr<AppDatabase> database = AppDatabase::overFile(file);
  std::exception_ptr error;
  try {
    database->run([](AppDatabase& db) { return db.select("SELECT 1").size(); }).result();
  } catch (...) {
    error = std::current_exception();
  }
  database->close();
  if (error) std::rethrow_exception(error);
}

// The integrity check is the longest read of a check. Each check reads a file nothing writes
// meanwhile, so it runs on a connection and thread of its own beside the other reads; its
// problem still comes first, and a read that failed on a damaged file counts only when the
// integrity check passed.
void checkBeside(const QString& file, const std::function<void()>& otherReads) {
  std::future<std::optional<BackupProblem>> integrity =
      std::async(std::launch::async, [file] { return integrityProblem(file); });
  std::exception_ptr failed;
  try {
    otherReads();
  } catch (...) {
    failed = std::current_exception();
  }
  if (auto problem = integrity.get()) throw *problem;
  if (failed) std::rethrow_exception(failed);
}

void checkKeys(const QString& file) {
  if (const auto violations = foreignKeyViolations(file); !violations.empty()) throw BackupProblem::foreignKeys(violations);
}

// The copy exactly as the archive held it.
void checkStaged(const QString& file, const BackupManifest& manifest) {
  checkBeside(file, [&] {
    if (readUserVersion(file) != manifest.schemaVersion) throw BackupProblem::userVersionMismatch;
    checkKeys(file);
    if (!countsMatch(readRowCounts(file), manifest.rowCounts)) throw BackupProblem::rowCountMismatch;
  });
}

void migrate(const QString& file) {
  try {
    openAsSystemDatabase(file);
  } catch (...) {
    Logger::error(QStringLiteral("Staged database migration failed"), describeException(std::current_exception()));
    if (isDiskFullError(std::current_exception())) throw BackupProblem::diskFull;
    throw BackupProblem::migrationFailed;
  }
}

// An archive's preferences pass the range rules of the settings screen, or it is refused whole:
// a restore writes every one of them or none.
void checkPreferenceRanges(const BusinessPreferenceMap& preferences) {
  for (const auto& [key, value] : preferences) {
    if (const std::optional<QString> problem = businessPreferenceProblem(key, value)) {
      Logger::warning(QStringLiteral("Backup preference out of range"), key + QStringLiteral(": ") + *problem);
      throw BackupProblem::preferenceOutOfRange;
    }
  }
}

// Every file that climbed the migration ladder keeps the audit log as the version-13 step laid it:
// created_at and synced_at declared INTEGER (holding their date-time texts), where a fresh file
// declares them TEXT. That is this program's own shape, not a change made to an archive.
void acceptMigratedAuditLog(SchemaFingerprint& actual, const SchemaFingerprint& expected) {
  const auto table = [](auto& print) {
    return std::find_if(print.tables.begin(), print.tables.end(), [](const auto& t) { return t.first == QLatin1String("audit_logs"); });
  };
  const auto mine = table(actual);
  const auto fresh = table(expected);
  if (mine == actual.tables.end() || fresh == expected.tables.end()) return;
  for (ColumnShape& column : mine->second) {
    if (column.name != QLatin1String("created_at") && column.name != QLatin1String("synced_at")) continue;
    const auto declared = std::find_if(fresh->second.begin(), fresh->second.end(), [&](const ColumnShape& c) { return c.name == column.name; });
    if (declared != fresh->second.end() && column.type == QLatin1String("INTEGER") && declared->type == QLatin1String("TEXT")) {
      column.type = declared->type;
    }
  }
}

bool hasNoRoomLeft(const QString& folder) {
  struct statvfs space {};
  return ::statvfs(folder.toLocal8Bit().constData(), &space) == 0 && space.f_bavail == 0;
}

void removeQuietly(const QString& file) {
  try {
    deleteDatabaseFile(file);
  } catch (const std::exception& e) {
    Logger::warning(QStringLiteral("Could not remove a restore validation file"), QString::fromUtf8(e.what()));
  }
}

}  // namespace

SchemaFingerprint RestoreCandidateValidator::referenceSchema() const {
  std::lock_guard lock(referenceMutex_);
  if (reference_) return *reference_;
  if (!QDir().mkpath(layout_.restoreDirectory())) throw BackupFileError("could not create folder", layout_.restoreDirectory());
  const QString file = QDir(layout_.restoreDirectory()).filePath(QStringLiteral(".schema-reference.db"));
  deleteDatabaseFile(file);
  struct Remove {
    QString file;
    ~Remove() { removeQuietly(file); }
  } remove{file};
  openAsSystemDatabase(file);
  requireDeleteJournal(file);
  reference_ = readSchemaFingerprint(file);
  return *reference_;
}

RestoreAttempt<RestoreCandidate> RestoreCandidateValidator::validate(const QString& archive,
                                                                     const std::optional<QString>& passphrase,
                                                                     const Progress& progress) const {
  try {
    return validateOrThrow(archive, passphrase, progress);
  } catch (const BackupProblem& problem) {
    return problem;
  } catch (...) {
    Logger::error(QStringLiteral("Backup validation failed"), describeException(std::current_exception()));
    // Some refusals for want of room carry no error code (a scratch folder that could not be made).
    if (isDiskFullError(std::current_exception()) || hasNoRoomLeft(layout_.restoreDirectory())) return BackupProblem::diskFull;
    return BackupProblem::backupUnreadable;
  }
}

RestoreCandidate RestoreCandidateValidator::validateOrThrow(const QString& archive, const std::optional<QString>& passphrase,
                                                            const Progress& progress) const {
  report(progress, RestoreValidationStep::decoding);
  const QString restore = layout_.restoreDirectory();
  if (!QDir().mkpath(restore)) throw BackupFileError("could not create folder", restore);
  const QString id = newUuidV4();
  const QString staged = layout_.stagedFile(id);
  if (!layout_.isInsideRestore(staged)) throw BackupProblem::restoreFailed;

  QTemporaryDir scratch(QDir(restore).filePath(QStringLiteral(".candidate-XXXXXX")));
  if (!scratch.isValid()) throw BackupFileError("could not create scratch folder", restore);
  const QString candidateFile = scratch.filePath(QStringLiteral("candidate.db"));

  // Until the candidate is built, every file of this attempt goes again on the way out.
  struct Attempt {
    const RestoreLayout& layout;
    QString id, candidateFile, staged;
    bool built = false;
    ~Attempt() {
      if (built) return;
      removeQuietly(candidateFile);
      removeQuietly(staged);
      removeTree(layout.stagedMediaDirectory(id));
    }
  } attempt{layout_, id, candidateFile, staged};

  DecodeResult decoded = decodeBackupArchiveToFile(archive, passphrase, candidateFile);
  if (const auto* problem = std::get_if<BackupProblem>(&decoded)) throw *problem;
  const DecodedArchive& content = std::get<DecodedArchive>(decoded);
  const BackupManifest& manifest = content.manifest;
  checkPreferenceRanges(content.preferences);

  report(progress, RestoreValidationStep::checking);
  checkStaged(candidateFile, manifest);

  report(progress, RestoreValidationStep::migrating);
  migrate(candidateFile);

  report(progress, RestoreValidationStep::comparing);
  try {
    requireDeleteJournal(candidateFile);
  } catch (...) {
    Logger::error(QStringLiteral("Staged database could not be set to DELETE journal"),
                  describeException(std::current_exception()));
    throw BackupProblem::integrityFailed;
  }
  // The file is final from here on: its hash and row counts are read beside the checks.
  std::future<QString> stagedHash = std::async(std::launch::async, [candidateFile] { return sha256OfFile(candidateFile); });
  std::future<RowCounts> stagedCounts =
      std::async(std::launch::async, [candidateFile] { return readRestoreRowCounts(candidateFile); });
  // An upgraded copy was rewritten by the migration ladder: its pages are checked again. A copy
  // already at the current schema holds the pages checked above; opening it only ran the open
  // steps through SQLite's own transactions, so its keys and schema are checked again, not its
  // pages.
  const bool upgraded = manifest.schemaVersion < AppDatabase::kSchemaVersion;
  const auto compare = [&] {
    checkKeys(candidateFile);
    if (readUserVersion(candidateFile) != AppDatabase::kSchemaVersion) throw BackupProblem::schemaMismatch;
    SchemaFingerprint actual = readSchemaFingerprint(candidateFile);
    const SchemaFingerprint expected = referenceSchema();
    acceptMigratedAuditLog(actual, expected);
    if (!actual.sameAs(expected)) {
      Logger::error(QStringLiteral("The restored schema does not match schema version %1\nACTUAL\n%2EXPECTED\n%3")
                        .arg(AppDatabase::kSchemaVersion)
                        .arg(actual.describe(), expected.describe()));
      throw BackupProblem::schemaMismatch;
    }
  };
  if (upgraded) {
    checkBeside(candidateFile, compare);
  } else {
    compare();
  }

  report(progress, RestoreValidationStep::staging);
  QStringList missing;
  if (manifest.formatVersion == 3) {
    QStringList names;
    for (const auto& [name, bytes] : content.media) names << name;
    missing = missingBackupMedia(candidateFile, names);
  }
  stageBackupMedia(layout_, id, content.media);

  report(progress, RestoreValidationStep::hashing);
  RestoreCandidate candidate;
  candidate.stagedSha256 = stagedHash.get();
  candidate.rowCounts = stagedCounts.get();
  // The rename keeps the bytes that were hashed; it waits for the readers of the old name.
  renameToNewPath(candidateFile, staged);
  candidate.id = id;
  candidate.manifest = manifest;
  const DateTime now = clock_ ? DateTime::fromQDateTime(clock_->now()) : DateTime::now();
  candidate.age = std::chrono::microseconds(now.microsecondsSinceEpoch() - manifest.createdAt.microsecondsSinceEpoch());
  candidate.stagedFile = staged;
  candidate.migrated = upgraded;
  candidate.preferences = content.preferences;
  candidate.missingMedia = missing;
  attempt.built = true;
  report(progress, RestoreValidationStep::done);
  return candidate;
}

std::optional<BackupProblem> RestoreCandidateValidator::verifyWrittenArchive(
    const QString& archive, const std::function<std::optional<BackupProblem>()>& sourceIntegrity) const {
  const DecodeResult decoded = checkBackupArchive(archive, std::nullopt);
  if (const auto* problem = std::get_if<BackupProblem>(&decoded)) return *problem;
  return sourceIntegrity();
}

}  // namespace orvanta
