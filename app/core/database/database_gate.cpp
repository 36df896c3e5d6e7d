#include "core/database/database_gate.h"

#include "core/config/data_folder.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/exceptions.h"
#include "core/utils/logger.h"

#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <mutex>

namespace orvanta {

namespace {

class FileSystemError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::mutex& hookMutex() {
  static std::mutex m;
  return m;
}
std::function<void(const QString&)>& copyHook() {
  static std::function<void(const QString&)> hook;
  return hook;
}

// The copy is written under this name and renamed once complete, so a kill or a full disk never
// leaves a file under the final name that is not a whole copy.
const QString kPartialSuffix = QStringLiteral(".partial");

void removeFileIfThere(const QString& path) {
  if (path.isEmpty() || !QFileInfo::exists(path)) return;
  if (!QFile::remove(path)) {
    Logger::error(QStringLiteral("Could not remove incomplete pre-migration backup"),
                  QStringLiteral("cannot delete ") + path, QString());
  }
}

// The temporary copy and the journal SQLite keeps beside it while writing.
void removePartialPreMigrationBackup(const QString& partial) {
  if (partial.isEmpty()) return;
  removeFileIfThere(partial);
  removeFileIfThere(partial + QStringLiteral("-journal"));
}

// What an earlier attempt that was killed mid-copy left behind.
void removeStalePartialCopies(const QDir& backups) {
  const QStringList stale = backups.entryList({QStringLiteral("pre-v*.db") + kPartialSuffix + QStringLiteral("*")},
                                              QDir::Files | QDir::Hidden);
  for (const QString& name : stale) removeFileIfThere(backups.filePath(name));
}

void flushFile(const QString& path) {
  const int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw std::runtime_error("cannot open " + path.toStdString());
  const int rc = ::fsync(fd);
  ::close(fd);
  if (rc != 0) throw std::runtime_error("cannot flush " + path.toStdString());
}

// Moves the complete copy to its final name; never over an existing file.
void publishCopy(const QString& partial, const QString& target) {
  const QByteArray from = partial.toLocal8Bit();
  const QByteArray to = target.toLocal8Bit();
  if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) != 0) {
    throw std::runtime_error("cannot move the copy to " + target.toStdString());
  }
  const int dir = ::open(QFileInfo(target).absolutePath().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

struct DirectHandle {
  sqlite3* db = nullptr;
  ~DirectHandle() { sqlite3_close_v2(db); }
};

[[noreturn]] void throwSqlite(sqlite3* db, int rc) {
  const int extended = db != nullptr ? sqlite3_extended_errcode(db) : rc;
  throw SqliteException(extended != 0 ? extended : rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

}  // namespace

QString preMigrationBackupName(const DateTime& utcNow) {
  QString stamp = utcNow.toUtc().toIso8601();
  stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
  return QStringLiteral("pre-v%1-%2.db").arg(AppDatabase::kSchemaVersion).arg(stamp);
}

void setPreMigrationCopyHookForTesting(std::function<void(const QString&)> hook) {
  std::lock_guard lock(hookMutex());
  copyHook() = std::move(hook);
}

void createPreMigrationBackupIfNeeded(const QString& databasePath) {
  const QFileInfo file(databasePath);
  if (file.exists() && !file.isFile()) {
    Logger::error(QStringLiteral("Refusing to open database: the path is not a file: ") + databasePath);
    throw DatabaseException(kDatabaseNotAFileMessage, QString::fromLatin1(kDatabaseNotAFile));
  }
  if (!file.exists() || file.size() == 0) return;

  QString target;
  QString partial;
  DirectHandle handle;
  try {
    const QByteArray path = databasePath.toUtf8();
    configureSqliteOnce();
    int rc = sqlite3_open_v2(path.constData(), &handle.db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) throwSqlite(handle.db, rc);
    sqlite3_extended_result_codes(handle.db, 1);

    sqlite3_stmt* stmt = nullptr;
    rc = sqlite3_prepare_v2(handle.db, "PRAGMA user_version", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throwSqlite(handle.db, rc);
    rc = sqlite3_step(stmt);
    const int64_t version = rc == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : 0;
    sqlite3_finalize(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) throwSqlite(handle.db, rc);
    if (version < 1 || version >= AppDatabase::kSchemaVersion) return;

    const QDir backups(file.absoluteDir().filePath(QStringLiteral("backups")));
    if (!QDir().mkpath(backups.path())) throw FileSystemError("cannot create folder " + backups.path().toStdString());
    removeStalePartialCopies(backups);
    target = backups.filePath(preMigrationBackupName(DateTime::nowUtc()));
    partial = target + kPartialSuffix;

    rc = sqlite3_prepare_v2(handle.db, "VACUUM INTO ?", -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throwSqlite(handle.db, rc);
    const QByteArray targetUtf8 = partial.toUtf8();
    sqlite3_bind_text(stmt, 1, targetUtf8.constData(), static_cast<int>(targetUtf8.size()), SQLITE_TRANSIENT);
    rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    if (rc != SQLITE_DONE) throwSqlite(handle.db, rc);

    std::function<void(const QString&)> hook;
    {
      std::lock_guard lock(hookMutex());
      hook = copyHook();
    }
    if (hook) hook(partial);

    const QFileInfo copy(partial);
    if (!copy.exists() || copy.size() == 0) throw FileSystemError("pre-migration backup is empty");
    try {
      flushFile(partial);
      publishCopy(partial, target);
    } catch (const std::runtime_error& e) {
      throw FileSystemError(e.what());
    }
  } catch (const SqliteException& e) {
    removePartialPreMigrationBackup(partial);
    throw DatabaseException(QStringLiteral("تعذر إنشاء النسخة الاحتياطية قبل الترقية: ") +
                                QString::fromStdString(e.engineMessage()),
                            QStringLiteral("PRE_MIGRATION_BACKUP_FAILED"));
  } catch (const FileSystemError& e) {
    removePartialPreMigrationBackup(partial);
    throw DatabaseException(QStringLiteral("تعذر إنشاء النسخة الاحتياطية قبل الترقية: ") +
                                QString::fromUtf8(e.what()),
                            QStringLiteral("PRE_MIGRATION_BACKUP_FAILED"));
  } catch (...) {
    removePartialPreMigrationBackup(partial);
    throw;
  }
}

namespace {

// The innermost cause of an error that wraps others (std::throw_with_nested).
std::exception_ptr innermostCause(const std::exception& e) {
  try {
    std::rethrow_if_nested(e);
  } catch (const std::exception& inner) {
    auto deeper = innermostCause(inner);
    return deeper ? deeper : std::current_exception();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

}  // namespace

QFuture<std::shared_ptr<AppDatabase>> openDatabaseOrBlock(std::shared_ptr<AppDatabase> database,
                                                          SchemaBlockedCallback onBlocked,
                                                          QObject* context) {
  if (!database) database = AppDatabase::standard([] { return resolveDataFolder(); });
  // The probe's result carries the database, and the continuation holds no reference of its
  // own: the worker's queue then owns the database only while the probe is queued or running,
  // never through a continuation that may never run (a quit during the climb).
  auto probe = database->run([keep = database](AppDatabase& db) mutable {
    db.select("SELECT 1");
    return std::move(keep);  // the queued task keeps no reference once the probe has answered
  });
  database.reset();
  // The continuation takes the probe itself, so the refusal is caught by our own handler: the
  // rethrow of any other error happens inside a catch block of ours, never Qt's.
  auto decide = [onBlocked](QFuture<std::shared_ptr<AppDatabase>> finished) -> std::shared_ptr<AppDatabase> {
    try {
      return finished.result();
    } catch (const SchemaDowngradeException& blocked) {
      onBlocked(blocked);
      return nullptr;
    } catch (const std::exception& e) {
      if (const std::exception_ptr cause = innermostCause(e)) {
        if (auto rebuilt = SchemaDowngradeException::fromRemoteCause(cause)) {
          onBlocked(*rebuilt);
          return nullptr;
        }
      }
      throw;
    }
  };
  if (context != nullptr) return probe.then(context, decide);
  return probe.then(QtFuture::Launch::Sync, decide);
}

}  // namespace orvanta
