#pragma once

#include <QString>

struct sqlite3;

namespace orvanta {

class SqliteConnection;

// Hardens a fresh connection to a file from outside (a restore candidate), whose schema may carry
// hostile triggers or views: defensive mode on, schema code may call no function with side
// effects (trusted_schema off), and no extension loading. Throws SqliteException.
void hardenAgainstSchemaCode(sqlite3* db);

// AppDatabase opens the files marked here with a hardened connection (AppDatabase::overFile marks
// its file).
void markUntrustedDatabaseFile(const QString& path);
[[nodiscard]] bool isUntrustedDatabaseFile(const QString& path);

}  // namespace orvanta
