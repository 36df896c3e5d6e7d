/*
 * Gives tests a self-removing folder with a database in it, and reaches database files over
 * separate SQLite connections that bypass AppDatabase.
 */
#include "support/temp_data_folder.h"

#include "core/database/sqlite/sqlite_connection.h"

namespace orvanta::testing {

TempDataFolder::TempDataFolder() { dir_.setAutoRemove(true); }

std::shared_ptr<AppDatabase> TempDataFolder::openDatabase() const { return AppDatabase::openFile(databasePath()); }

void executeOnFile(const QString& path, const std::string& sql) {
  SqliteConnection connection(path);
  connection.executeScript(sql);
}

int userVersionOfFile(const QString& path) {
  SqliteConnection connection(path);
  return static_cast<int>(connection.select("PRAGMA user_version").front().at(0).toInt());
}

}  // namespace orvanta::testing
