/*
 * Stores audit rows by two routes: record goes through the live AppDatabase and its audit log DAO,
 * while recordInFile opens its own connection to a given file and inserts with plain SQL. Both
 * take the time from the clock first, then look the user up in the same database that receives the
 * row, and turn an exception from the database work into a warning.
 */
#include "core/backup/backup_audit.h"

#include "core/utils/ordered_json.h"

#include "core/backup/backup_problem.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"

namespace orvanta {

BackupAudit::BackupAudit(std::shared_ptr<AppDatabase> database, std::shared_ptr<Clock> clock)
    : database_(std::move(database)), clock_(std::move(clock)) {}

void BackupAudit::record(AuditAction action, const OrderedJson& details, const std::optional<QString>& entityId,
                         const std::optional<QString>& userId) const {
  if (!database_) return;
  // Taken before the work is handed to the database, so the row carries the time of the call and
  // not that of the write.
  const DateTime now = DateTime::fromQDateTime(clock_->now()).toLocal();
  const QString name = auditActionName(action);
  const QString detailsText = jsonText(details);
  try {
    database_
        ->run([=](AppDatabase& db) {
          std::optional<QString> user;
          // A missing or empty id skips the query; `user` then stays unset, as it does when no row
          // matches.
          if (userId && !userId->isEmpty() &&
              db.selectOne("SELECT 1 AS c FROM users WHERE id = ? LIMIT 1", {*userId})) {
            user = *userId;
          }
          db.auditLogsDao().writeAuditRow({.action = name,
                                           .entityType = QStringLiteral("backup"),
                                           .entityId = entityId,
                                           .userId = user,
                                           .newValue = detailsText,
                                           .createdAt = now});
        })
        .waitForFinished();
  } catch (...) {
    Logger::warning(QStringLiteral("Backup audit write skipped (%1)").arg(name), describeException(std::current_exception()));
  }
}

// Needs the clock but not `database_`, so it also works on an instance that was built without a
// live database.
void BackupAudit::recordInFile(const QString& file, const QString& entityId, const std::optional<QString>& userId) const {
  const DateTime now = DateTime::fromQDateTime(clock_->now()).toLocal();
  try {
    SqliteConnection connection(file);
    std::optional<QString> user;
    if (userId && !userId->isEmpty() &&
        !connection.select("SELECT 1 AS c FROM users WHERE id = ? LIMIT 1", {*userId}).empty()) {
      user = *userId;
    }
    // Values bind by position and must keep the order of the column list. new_value is null here,
    // where record stores the details as JSON text.
    connection.execute(
        "INSERT INTO audit_logs ( id, user_id, action, entity_type, entity_id, new_value, created_at) "
        "VALUES (?, ?, ?, ?, ?, ?, ?)",
        {newUuidV4(), user, QStringLiteral("preRestoreBackupCreated"), QStringLiteral("backup"), entityId, nullptr,
         now.toStorageText()});
  } catch (...) {
    Logger::warning(QStringLiteral("File audit write skipped (preRestoreBackupCreated)"), describeException(std::current_exception()));
  }
}

}  // namespace orvanta
