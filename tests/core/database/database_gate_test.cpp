#include "core/database/app_database.h"
#include "core/database/database_gate.h"
#include "core/error/exceptions.h"

#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace orvanta {
namespace {

using testing::executeOnFile;
using testing::onWorker;
using testing::TempDataFolder;
using testing::userVersionOfFile;

QStringList backupsIn(const TempDataFolder& folder) {
  return QDir(folder.file("backups")).entryList(QDir::Files, QDir::Name);
}

void makeFileAtVersion(const QString& path, int version) {
  executeOnFile(path, "CREATE TABLE keep_me(x); INSERT INTO keep_me VALUES (42); PRAGMA user_version = " +
                          std::to_string(version) + ";");
}

struct GateOutcome {
  std::shared_ptr<AppDatabase> database;
  std::vector<std::pair<int, int>> blocked;
  std::optional<std::string> error;
};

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

TEST(PreMigrationCopy, MadeOnlyForVersionsOneTo29) {
  struct Case {
    int version;  // -1: no file; -2: an empty file
    bool copied;
  };
  for (const Case c : {Case{-1, false}, Case{-2, false}, Case{0, false}, Case{1, true}, Case{29, true},
                       Case{30, false}, Case{31, false}}) {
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
      EXPECT_EQ(userVersionOfFile(folder.file("backups/" + copies[0])), c.version);
    }
  }
}

TEST(PreMigrationCopy, NameCarriesTheUtcStampWithoutColonsOrPoints) {
  EXPECT_EQ(preMigrationBackupName(DateTime::utc(2024, 3, 5, 14, 7, 9, 120)), "pre-v30-2024-03-05T14-07-09-120Z.db");
  EXPECT_EQ(preMigrationBackupName(DateTime::utc(2024, 3, 5, 14, 7, 9, 120, 5)),
            "pre-v30-2024-03-05T14-07-09-120005Z.db");
}

TEST(PreMigrationCopy, AnEmptyCopyIsRemovedAndStopsTheOpening) {
  TempDataFolder folder;
  makeFileAtVersion(folder.databasePath(), 12);
  setPreMigrationCopyHookForTesting([](const QString& target) {
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  });
  try {
    (void)AppDatabase::openFile(folder.databasePath());
    ADD_FAILURE() << "opened without a copy";
  } catch (const DatabaseException& e) {
    EXPECT_EQ(e.code(), "PRE_MIGRATION_BACKUP_FAILED");
    EXPECT_TRUE(e.message().endsWith("pre-migration backup is empty")) << e.message().toStdString();
  }
  setPreMigrationCopyHookForTesting(nullptr);
  EXPECT_TRUE(backupsIn(folder).isEmpty());
  EXPECT_EQ(userVersionOfFile(folder.databasePath()), 12);
}

TEST(PreMigrationCopy, AFileThatIsNoDatabaseFailsInTheCopyStep) {
  TempDataFolder folder;
  QFile f(folder.databasePath());
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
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
  const GateOutcome out = openThroughGate(AppDatabase::openFile(folder.databasePath()));
  EXPECT_EQ(out.database, nullptr);
  EXPECT_FALSE(out.error.has_value());
  ASSERT_EQ(out.blocked.size(), 1U);
  EXPECT_EQ(out.blocked[0], std::make_pair(31, 30));
  EXPECT_EQ(userVersionOfFile(folder.databasePath()), 31);
  EXPECT_TRUE(backupsIn(folder).isEmpty());
  SqliteConnection check(folder.databasePath());
  EXPECT_EQ(check.select("SELECT x FROM keep_me").at(0).at(0).toInt(), 42);
}

TEST(StartupGate, AFreshFileOpensReady) {
  TempDataFolder folder;
  const GateOutcome out = openThroughGate(AppDatabase::openFile(folder.databasePath()));
  ASSERT_NE(out.database, nullptr);
  EXPECT_TRUE(out.blocked.empty());
  EXPECT_EQ(onWorker(*out.database, [](AppDatabase& d) { return d.userVersion(); }), 30);
}

TEST(StartupGate, AFailedUpgradeKeepsTheOldVersionAndTheNextOpeningCopiesAgain) {
  TempDataFolder folder;
  makeFileAtVersion(folder.databasePath(), 20);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    const GateOutcome out = openThroughGate(AppDatabase::openFile(folder.databasePath()));
    EXPECT_EQ(out.database, nullptr);
    EXPECT_TRUE(out.blocked.empty());
    EXPECT_TRUE(out.error.has_value());
    EXPECT_EQ(userVersionOfFile(folder.databasePath()), 20);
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
      std::throw_with_nested(std::runtime_error("worker failed"));
    }
  });
  const GateOutcome out = openThroughGate(failing);
  ASSERT_EQ(out.blocked.size(), 1U);
  EXPECT_EQ(out.blocked[0], std::make_pair(33, 30));
}

}  // namespace
}  // namespace orvanta
