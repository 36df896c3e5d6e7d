#include "core/database/sqlite/untrusted_schema.h"

#include "core/database/sqlite/sqlite_connection.h"

#include <QSet>

#include <mutex>
#include <sqlite3.h>

namespace orvanta {

namespace {
std::mutex& pathsMutex() {
  static std::mutex mutex;
  return mutex;
}
QSet<QString>& untrustedPaths() {
  static QSet<QString> paths;
  return paths;
}
}  // namespace

void hardenAgainstSchemaCode(sqlite3* db) {
  sqlite3_db_config(db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_db_config(db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
  char* error = nullptr;
  if (sqlite3_exec(db, "PRAGMA trusted_schema = OFF", nullptr, nullptr, &error) != SQLITE_OK) {
    // Copied first, because sqlite3_free releases the buffer this text comes from.
    const std::string message = error != nullptr ? error : "PRAGMA trusted_schema failed";
    sqlite3_free(error);
    throw SqliteException(sqlite3_extended_errcode(db), message);
  }
}

void markUntrustedDatabaseFile(const QString& path) {
  std::lock_guard lock(pathsMutex());
  untrustedPaths().insert(path);
}

bool isUntrustedDatabaseFile(const QString& path) {
  std::lock_guard lock(pathsMutex());
  return untrustedPaths().contains(path);
}

}  // namespace orvanta
