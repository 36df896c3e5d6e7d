#pragma once

#include <QFuture>
#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace orvanta {

class AppDatabase;
class SchemaDowngradeException;

// Before an upgrade can touch a file at user version 1..29, copies it with VACUUM INTO to
// backups/pre-v30-<UTC stamp>.db beside it. Runs on the calling thread. A missing or empty file,
// or one at version 0, 30 or above, gets no copy. The copy is written as "<name>.partial", flushed
// and renamed once complete, so the final name only ever holds a whole copy; what a killed
// attempt left is removed by the next. Failure: DatabaseException "PRE_MIGRATION_BACKUP_FAILED",
// with neither the partial copy nor its journal left behind; DatabaseException kDatabaseNotAFile
// when something other than a file (a folder) stands at `databasePath`.
void createPreMigrationBackupIfNeeded(const QString& databasePath);

// The code and text of the refusal of a database path that holds no file.
inline constexpr const char* kDatabaseNotAFile = "DATABASE_NOT_A_FILE";
inline const QString kDatabaseNotAFileMessage = QStringLiteral(
    "في مجلد بيانات Orvanta مجلد أو عنصر آخر باسم velmora.db مكان ملف قاعدة البيانات، فلا يمكن فتحه. انقله أو "
    "أعد تسميته ثم أعد تشغيل Orvanta.");

// The copy's file name for a UTC instant: "pre-v30-YYYY-MM-DDTHH-MM-SS-fff[fff]Z.db".
QString preMigrationBackupName(const class DateTime& utcNow);

// Test seam: runs after VACUUM INTO with the partial copy's path, before the copy is checked.
void setPreMigrationCopyHookForTesting(std::function<void(const QString& target)> hook);

using SchemaBlockedCallback = std::function<void(const SchemaDowngradeException&)>;

// The start-up gate: probes `database` (or the standard file when null) with "SELECT 1", which
// runs the copy and the schema hooks. A file of a newer schema calls `onBlocked` and the result
// is null; every other failure reaches the caller unchanged. With a `context`, the callback and
// the continuation run on its thread.
QFuture<std::shared_ptr<AppDatabase>> openDatabaseOrBlock(std::shared_ptr<AppDatabase> database,
                                                          SchemaBlockedCallback onBlocked,
                                                          QObject* context = nullptr);

}  // namespace orvanta
