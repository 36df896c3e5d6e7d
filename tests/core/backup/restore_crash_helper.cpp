// Runs the start-up restore over a data folder, as the program's start does, with the
// preferences in the folder's preferences file. With a step name it stops at that step and waits
// to be killed; it prints "AT <step>" when it gets there. At the end it prints
// "OUTCOME <code or none> <hardStop 0|1>".
//
// Other work to be killed in the middle of, each on the folder's database:
//   hold-write   opens a write transaction, changes a row and waits ("AT hold-write"): the
//                journal beside the database has no header yet;
//   hold-spill   the same with more changes than the page cache holds, so SQLite has synced the
//                journal and written pages of the database ("AT hold-spill"): a hot journal;
//   backup       writes a live backup into the default folder, then prints "BACKUP <code|ok>";
//   review <a>   validates the archive <a> as a restore candidate, then prints "REVIEW <code|ok>".

#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_service.h"
#include "core/backup/pending_restore_step.h"
#include "core/backup/restore_bootstrap.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"
#include "plugins/preferences_plugin.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

[[noreturn]] void waitToBeKilled(const char* step) {
  std::printf("AT %s\n", step);
  std::fflush(stdout);
  for (;;) ::pause();
}

[[noreturn]] void holdWrite(const QString& folder, bool spill) {
  orvanta::SqliteConnection connection(orvanta::RestoreLayout(folder).databaseFile());
  if (spill) connection.execute("PRAGMA cache_size = 2");
  connection.execute("BEGIN IMMEDIATE");
  connection.execute(
      "INSERT INTO products (id, name, category_id, price, cost_price, created_at, updated_at) "
      "SELECT 'killed-write', 'x', id, 100, 50, '2026-03-14T10:00:00.000 +02:00', '2026-03-14T10:00:00.000 +02:00' "
      "FROM categories LIMIT 1");
  if (spill) {
    connection.execute("CREATE TABLE spill (b BLOB)");
    connection.execute(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
        "INSERT INTO spill SELECT zeroblob(3000) FROM n");
  }
  waitToBeKilled(spill ? "hold-spill" : "hold-write");
}

int backup(const QString& folder, const std::shared_ptr<orvanta::PreferencesStore>& preferences) {
  const orvanta::RestoreLayout layout(folder);
  auto database = orvanta::AppDatabase::overFile(layout.databaseFile());
  auto lock = std::make_shared<orvanta::BackupOperationLock>();
  orvanta::BackupService service(database, layout, lock, preferences,
                                 std::make_shared<orvanta::RestoreCandidateValidator>(layout), std::make_shared<orvanta::SystemClock>());
  const orvanta::BackupResult result =
      service.createBackup(layout.defaultBackupDirectory(), orvanta::DateTime::local(2026, 3, 16, 9, 0)).result();
  lock->waitForIdle();
  database->close();
  std::printf("BACKUP %s\n", result.succeeded ? "ok" : result.errorCode.value_or(QStringLiteral("?")).toUtf8().constData());
  std::fflush(stdout);
  return 0;
}

int review(const QString& folder, const QString& archive) {
  const orvanta::RestoreLayout layout(folder);
  const auto attempt = orvanta::RestoreCandidateValidator(layout).validate(archive, std::nullopt, {});
  std::printf("REVIEW %s\n", attempt.hasValue() ? "ok" : attempt.problem()->code().toUtf8().constData());
  std::fflush(stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: restore_crash_helper <data folder> <step|none|hold-write|hold-spill|backup|review <archive>>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  const std::string stop = argv[2];
  auto preferences =
      std::make_shared<orvanta::PreferencesStore>(std::make_shared<orvanta::PreferencesPlugin>([folder] { return folder; }));
  if (stop == "hold-write" || stop == "hold-spill") holdWrite(folder, stop == "hold-spill");
  if (stop == "backup") return backup(folder, preferences);
  if (stop == "review" && argc > 3) return review(folder, QString::fromLocal8Bit(argv[3]));
  const orvanta::RestoreBoot boot = orvanta::runPendingRestore(folder, preferences, [&](orvanta::RestoreBootstrap& bootstrap) {
    bootstrap.setStepHook([&](const char* step) {
      if (stop == step) waitToBeKilled(step);
    });
  });
  if (boot.database) boot.database->close();
  std::printf("OUTCOME %s %d\n", boot.outcome ? boot.outcome->code.toUtf8().constData() : "none", boot.hardStop ? 1 : 0);
  std::fflush(stdout);
  // As the outcome gate does once it has shown the outcome.
  orvanta::clearRestoreOutcomeRecord(orvanta::RestoreLayout(folder));
  return 0;
}
