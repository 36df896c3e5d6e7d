#include "core/database/migrations/migration_ladder.h"

#include "core/database/app_database.h"
#include "core/database/migrations/migration_steps.h"
#include "core/utils/logger.h"

#include <array>
#include <stdexcept>
#include <string>

namespace orvanta {

namespace {

using Step = void (*)(AppDatabase&);

// Index = the version a step reaches; versions 1 and 6 have none.
constexpr std::array<Step, 31> kSteps = {
    nullptr,      nullptr,      migrateToV2,  migrateToV3,  migrateToV4,  migrateToV5,  nullptr,
    migrateToV7,  migrateToV8,  migrateToV9,  migrateToV10, migrateToV11, migrateToV12, migrateToV13,
    migrateToV14, migrateToV15, migrateToV16, migrateToV17, migrateToV18, migrateToV19, migrateToV20,
    migrateToV21, migrateToV22, migrateToV23, migrateToV24, migrateToV25, migrateToV26, migrateToV27,
    migrateToV28, migrateToV29, migrateToV30,
};

QString migrationErrorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

void checkForeignKeys(AppDatabase& db) {
  const auto violations = db.select("PRAGMA foreign_key_check");
  if (violations.empty()) return;
  for (const SqlRow& row : violations) {
    Logger::error(QStringLiteral("Dangling reference after migration: %1 row %2 names a missing %3 row")
                      .arg(row.at(0).toText(), row.at(1).toText(), row.at(2).toText()));
  }
  throw std::runtime_error("Foreign key validation failed after migration: " + std::to_string(violations.size()) +
                           " violation(s)");
}

}  // namespace

void runMigrationLadder(AppDatabase& db, int from, int to) {
  if (from < 1 || to >= static_cast<int>(kSteps.size()) || from > to) {
    throw std::logic_error("No migration ladder from schema v" + std::to_string(from) + " to v" +
                           std::to_string(to));
  }
  // The steps prepare one-off DDL against tables that will not exist in that shape again.
  struct DropPreparedSteps {
    AppDatabase& db;
    ~DropPreparedSteps() { db.connection().clearStatementCache(); }
  } dropPreparedSteps{db};
  for (int version = from + 1; version <= to; ++version) {
    const Step step = kSteps[static_cast<size_t>(version)];
    if (step == nullptr) continue;
    try {
      step(db);
    } catch (...) {
      // The file stays at `from`; the log names the step and what stopped it (for example the
      // product whose stock pool cannot be migrated).
      const QString error = migrationErrorText(std::current_exception());
      Logger::error(QStringLiteral("Migration to V%1 failed: %2").arg(version).arg(error), error);
      throw;
    }
  }
  db.execute("PRAGMA user_version = " + std::to_string(to));
  checkForeignKeys(db);
}

}  // namespace orvanta
