/*
 * Checks how a database file is opened: the copy taken before a schema upgrade, the gate that
 * turns away files of a newer schema, and shutdown while a statement runs. Tests lay down a real
 * file in a temporary folder, open it or call the copy step directly, then inspect the file and
 * its backups folder. The copy belongs to AppDatabase::openFile, so its failure is thrown there; a
 * failed upgrade only surfaces later, through the gate's future. The copy hook stays installed
 * until it is cleared, so a test that sets it must reset it before ending.
 */
#include "core/database/app_database.h"
#include "core/database/database_gate.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/exceptions.h"

#include "support/drain.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSemaphore>

#include <sqlite3.h>

namespace orvanta {
namespace {

using testing::executeOnFile;
using testing::onWorker;
using testing::TempDataFolder;
using testing::userVersionOfFile;

// A backups folder that does not exist gives an empty list, so tests need no separate check for
// it.
QStringList backupsIn(const TempDataFolder& folder) {
  return QDir(folder.file("backups")).entryList(QDir::Files, QDir::Name);
}

// The file claims a schema version but holds only keep_me, none of the application's tables. The
// value 42 lets a test prove that the content survived.
void makeFileAtVersion(const QString& path, int version) {
  executeOnFile(path, "CREATE TABLE keep_me(x); INSERT INTO keep_me VALUES (42); PRAGMA user_version = " +
                          std::to_string(version) + ";");
}

// What one pass through the gate produced. A refused file leaves database null and adds a pair of
// stored and supported version to blocked; a list is used so that a second callback would show.
// Other failures end up in error.
struct GateOutcome {
  std::shared_ptr<AppDatabase> database;
  std::vector<std::pair<int, int>> blocked;
  std::optional<std::string> error;
};

// result() waits for the future and rethrows its exception, which is how a failed opening reaches
// the catch. Waiting here also keeps the local that the callback writes to alive for long enough.
GateOutcome openThroughGate(const std::shared_ptr<AppDatabase>& db) {
  GateOutcome out;
  try {
    out.database = openDatabaseOrBlock(db, [&](const SchemaDowngradeException& e) {
                     out.blocked.emplace_back(e.storedVersion(), e.supportedVersion());
                   }).result();
  } catch (const std::exception& e) {
    out.error = e.what();
  }
  return out;
}

// Both edges of the range are tried, 0 against 1 and 29 against 30. SQLite reads an empty file as
// version 0, so it gets no copy, just like a missing one.
TEST(PreMigrationCopy, MadeOnlyForVersionsOneTo29) {
  struct Case {
    int version;  // -1: no file; -2: an empty file
    bool copied;
  };
  for (const Case c : {Case{-1, false}, Case{-2, false}, Case{0, false}, Case{1, true}, Case{29, true},
                       Case{30, false}, Case{31, false}}) {
    // A new folder for each case, so that copies from earlier cases are not counted.
    TempDataFolder folder;
    if (c.version == -2) {
      QFile f(folder.databasePath());
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    } else if (c.version >= 0) {
      makeFileAtVersion(folder.databasePath(), c.version);
    }
    createPreMigrationBackupIfNeeded(folder.databasePath());
    const QStringList copies = backupsIn(folder);
    ASSERT_EQ(copies.size(), c.copied ? 1 : 0) << "version " << c.version;
    if (c.copied) {
      EXPECT_TRUE(copies[0].startsWith("pre-v30-")) << copies[0].toStdString();
      // The copy has to keep the old version number, not the one the upgrade leads to.
      EXPECT_EQ(userVersionOfFile(folder.file("backups/" + copies[0])), c.version);
    }
  }
}

TEST(PreMigrationCopy, NameCarriesTheUtcStampWithoutColonsOrPoints) {
  // 14:07:09.120 becomes 14-07-09-120. When there are microseconds the fraction grows to six
  // digits, so 120 ms and 5 µs give 120005.
  EXPECT_EQ(preMigrationBackupName(DateTime::utc(2024, 3, 5, 14, 7, 9, 120)), "pre-v30-2024-03-05T14-07-09-120Z.db");
  EXPECT_EQ(preMigrationBackupName(DateTime::utc(2024, 3, 5, 14, 7, 9, 120, 5)),
            "pre-v30-2024-03-05T14-07-09-120005Z.db");
}

TEST(PreMigrationCopy, AnEmptyCopyIsRemovedAndStopsTheOpening) {
  TempDataFolder folder;
  makeFileAtVersion(folder.databasePath(), 12);
  // Called once the copy has been written but before its size is checked. Truncating leaves zero
  // bytes, which the check must refuse.
  setPreMigrationCopyHookForTesting([](const QString& target) {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  });
  try {
    (void)AppDatabase::openFile(folder.databasePath());
    // Not FAIL(), which would return at once and leave the hook installed for the tests that
    // follow.
    ADD_FAILURE() << "opened without a copy";
  } catch (const DatabaseException& e) {
    EXPECT_EQ(e.code(), "PRE_MIGRATION_BACKUP_FAILED");
    EXPECT_TRUE(e.message().endsWith("pre-migration backup is empty")) << e.message().toStdString();
  }
  setPreMigrationCopyHookForTesting(nullptr);
  EXPECT_TRUE(backupsIn(folder).isEmpty());
  // Still at 12: the upgrade did not begin without its copy.
  EXPECT_EQ(userVersionOfFile(folder.databasePath()), 12);
}

// The copy is written under a temporary name: until it is complete the final name does not
// exist, and a failed attempt leaves neither the partial copy nor its journal.
TEST(PreMigrationCopy, IsRenamedOnceCompleteAndAFailedOneLeavesNoJournal) {
  TempDataFolder folder;
  makeFileAtVersion(folder.databasePath(), 12);
  QString seen;
  setPreMigrationCopyHookForTesting([&](const QString& partial) {
    seen = partial;
    EXPECT_TRUE(partial.endsWith(".db.partial")) << partial.toStdString();
    // Cutting off the suffix gives the final name, which must not exist yet.
    EXPECT_FALSE(QFile::exists(partial.chopped(QStringLiteral(".partial").size())));
    // What a full disk leaves: a journal beside a copy that cannot be whole.
    QFile journal(partial + "-journal");
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly));
    journal.write("j");
    QFile copy(partial);
    ASSERT_TRUE(copy.open(QIODevice::WriteOnly | QIODevice::Truncate));
  });
  // The second attempt shows that a failed first one leaves nothing behind that changes the
  // outcome.
  for (int attempt = 0; attempt < 2; ++attempt) {
    EXPECT_THROW(createPreMigrationBackupIfNeeded(folder.databasePath()), DatabaseException);
    EXPECT_TRUE(QDir(folder.file("backups")).entryList(QDir::Files | QDir::Hidden).isEmpty()) << attempt;
  }
  setPreMigrationCopyHookForTesting(nullptr);
  // Proves that the hook ran; otherwise the expectations inside it would have been skipped
  // unnoticed.
  ASSERT_FALSE(seen.isEmpty());

  // With the hook cleared, the same folder now accepts a complete copy.
  createPreMigrationBackupIfNeeded(folder.databasePath());
  const QStringList copies = backupsIn(folder);
  ASSERT_EQ(copies.size(), 1);
  EXPECT_FALSE(copies[0].endsWith(".partial"));
  EXPECT_EQ(userVersionOfFile(folder.file("backups/" + copies[0])), 12);
}

// A kill inside VACUUM INTO leaves only a partial copy, which the next attempt clears away.
TEST(PreMigrationCopy, WhatAKilledCopyLeftIsRemovedByTheNextAttempt) {
  TempDataFolder folder;
  makeFileAtVersion(folder.databasePath(), 12);
  // The copy step normally creates this folder, but the leftovers have to be planted before it
  // runs.
  ASSERT_TRUE(QDir().mkpath(folder.file("backups")));
  for (const char* name : {"backups/pre-v30-2024-01-01T00-00-00-000Z.db.partial",
                           "backups/pre-v30-2024-01-01T00-00-00-000Z.db.partial-journal"}) {
    QFile stale(folder.file(name));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  }
  createPreMigrationBackupIfNeeded(folder.databasePath());
  const QStringList all = QDir(folder.file("backups")).entryList(QDir::Files | QDir::Hidden);
  // Only the new copy remains. The leftovers carry an older stamp than this attempt's own name, so
  // the cleanup cannot be limited to files named after the current copy.
  ASSERT_EQ(all.size(), 1) << all.join(", ").toStdString();
  EXPECT_TRUE(all[0].endsWith("Z.db"));
}

TEST(PreMigrationCopy, AFileThatIsNoDatabaseFailsInTheCopyStep) {
  TempDataFolder folder;
  QFile f(folder.databasePath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // A full page of bytes without SQLite's header, so reading it fails. The file is closed before
  // the copy step so that the bytes are on disk.
  f.write(QByteArray(4096, 'x'));
  f.close();
  try {
    createPreMigrationBackupIfNeeded(folder.databasePath());
    FAIL();
  } catch (const DatabaseException& e) {
    EXPECT_EQ(e.code(), "PRE_MIGRATION_BACKUP_FAILED");
    EXPECT_TRUE(e.message().startsWith("تعذر إنشاء النسخة الاحتياطية قبل الترقية: "));
  }
}

TEST(StartupGate, ANewerFileCallsTheCallbackOnceAndStaysUntouched) {
  TempDataFolder folder;
  makeFileAtVersion(folder.databasePath(), 31);
  // Version 31 lies above the range that gets copied, so openFile itself succeeds and the refusal
  // comes from the gate.
  const GateOutcome out = openThroughGate(AppDatabase::openFile(folder.databasePath()));
  EXPECT_EQ(out.database, nullptr);
  EXPECT_FALSE(out.error.has_value());
  ASSERT_EQ(out.blocked.size(), 1U);
  EXPECT_EQ(out.blocked[0], std::make_pair(31, 30));
  EXPECT_EQ(userVersionOfFile(folder.databasePath()), 31);
  EXPECT_TRUE(backupsIn(folder).isEmpty());
  // A plain connection, so looking at the file cannot start an upgrade.
  SqliteConnection check(folder.databasePath());
  EXPECT_EQ(check.select("SELECT x FROM keep_me").at(0).at(0).toInt(), 42);
}

TEST(StartupGate, AFreshFileOpensReady) {
  TempDataFolder folder;
  const GateOutcome out = openThroughGate(AppDatabase::openFile(folder.databasePath()));
  ASSERT_NE(out.database, nullptr);
  EXPECT_TRUE(out.blocked.empty());
  // The file is created on first use and goes straight to the current version 30.
  EXPECT_EQ(onWorker(*out.database, [](AppDatabase& d) { return d.userVersion(); }), 30);
}

TEST(StartupGate, AFailedUpgradeKeepsTheOldVersionAndTheNextOpeningCopiesAgain) {
  TempDataFolder folder;
  // Claims version 20 without that version's tables, so the upgrade fails partway.
  makeFileAtVersion(folder.databasePath(), 20);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const GateOutcome out = openThroughGate(AppDatabase::openFile(folder.databasePath()));
    EXPECT_EQ(out.database, nullptr);
    // A failed upgrade is reported as an error and must not be mistaken for a file that is too
    // new.
    EXPECT_TRUE(out.blocked.empty());
    EXPECT_TRUE(out.error.has_value());
    EXPECT_EQ(userVersionOfFile(folder.databasePath()), 20);
    // Each opening adds its own copy and keeps the earlier one: one after the first attempt, two
    // after the second.
    EXPECT_EQ(backupsIn(folder).size(), attempt);
  }
  SqliteConnection check(folder.databasePath());
  EXPECT_EQ(check.select("PRAGMA foreign_keys").at(0).at(0).toInt(), 0);  // per connection; the file keeps its rows
  EXPECT_EQ(check.select("SELECT x FROM keep_me").at(0).at(0).toInt(), 42);
}

TEST(StartupGate, AnErrorWrappedAroundTheRefusalIsStillRecognised) {
  TempDataFolder folder;
  auto db = AppDatabase::openFile(folder.databasePath());
  // A worker error that wraps the refusal as its cause, the way a remote layer may report it.
  auto failing = std::make_shared<AppDatabase>([path = folder.databasePath()]() -> QString {
    try {
      throw SchemaDowngradeException(33, 30);
    } catch (...) {
      // Must be called inside the catch block, because it stores the exception being handled as
      // the cause. The outer error only says "worker failed", so the gate has to unwrap it to
      // reach 33 and 30.
      std::throw_with_nested(std::runtime_error("worker failed"));
    }
  });
  const GateOutcome out = openThroughGate(failing);
  ASSERT_EQ(out.blocked.size(), 1U);
  EXPECT_EQ(out.blocked[0], std::make_pair(33, 30));
}

// Once the gate has answered and the caller lets go, nothing keeps the database alive: no
// continuation owns it, so its worker is joined when the last owner goes.
TEST(StartupGate, TheGateKeepsNoReferenceOnceItHasAnswered) {
  TempDataFolder folder;
  auto db = AppDatabase::openFile(folder.databasePath());
  // Observes the database without owning it.
  std::weak_ptr<AppDatabase> watched = db;
  {
    // The outcome holds a shared pointer too, so it lives in an inner scope and is gone before the
    // last reference is dropped.
    const GateOutcome out = openThroughGate(db);
    ASSERT_EQ(out.database, db);
  }
  // The worker drops each job before it takes the next: once a later one has answered, the
  // finished probe is gone.
  testing::drainDatabase(*db);
  db.reset();
  EXPECT_TRUE(watched.expired());
}

// Quitting while work runs: the running statement is interrupted, its transaction rolls back,
// the worker is joined before shutDownAll returns, and the file keeps what it had.
TEST(AppDatabaseShutDown, InterruptsRunningWorkJoinsTheWorkerAndLeavesTheFileUntouched) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  // Committed before the long transaction starts, so the table survives the rollback and only the
  // inserted row disappears.
  onWorker(*db, [](AppDatabase& d) { d.execute("CREATE TABLE marks (x)"); });
  // Released from inside the endless statement once it runs.
  QSemaphore running;
  auto endless = db->run([&running](AppDatabase& d) {
    d.transaction([&] {
      d.execute("INSERT INTO marks VALUES (1)");
      sqlite3_progress_handler(
          d.connection().handle(), 1000,
          [](void* semaphore) {
            // SQLite calls this repeatedly while the statement runs. The check keeps at most one
            // permit waiting, and returning 0 lets the statement go on; any other value would
            // interrupt it from here.
            auto* s = static_cast<QSemaphore*>(semaphore);
            if (s->available() == 0) s->release();
            return 0;
          },
          &running);
      // The recursion has no end condition, so the count never completes and only an interrupt can
      // stop it.
      d.select("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c");
    });
  });
  // Waits until the statement is known to be running, so that the shutdown meets it midway and not
  // before it starts. The wait is limited to 30 seconds.
  ASSERT_TRUE(running.tryAcquire(1, 30000));
  AppDatabase::shutDownAll();
  ASSERT_TRUE(endless.isFinished());  // joined: nothing runs any more
  try {
    // Rethrows the exception that the job left in its future.
    endless.waitForFinished();
    ADD_FAILURE() << "the endless query finished";
  } catch (const SqliteException& e) {
    EXPECT_EQ(e.resultCode(), 9);  // SQLITE_INTERRUPT
  }
  // Work offered after the shutdown is answered with an exception instead of waiting for a worker
  // that has ended.
  EXPECT_THROW(onWorker(*db, [](AppDatabase& d) { d.select("SELECT 1"); }), std::runtime_error);
  SqliteConnection file(folder.databasePath());
  // The row inserted before the endless query was rolled back, so the table is there but empty.
  EXPECT_EQ(file.select("SELECT COUNT(*) FROM marks").at(0).at(0).toInt(), 0);
}

}  // namespace
}  // namespace orvanta
