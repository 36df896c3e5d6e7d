#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/database/schema.h"
#include "core/database/tables/users_table.h"
#include "core/error/exceptions.h"

#include "support/temp_data_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QThread>

#include <future>

namespace orvanta {
namespace {

using testing::executeOnFile;
using testing::onWorker;
using testing::TempDataFolder;
using testing::userVersionOfFile;

UsersCompanion newUser(const QString& id, const QString& username) {
  const DateTime now = DateTime::now();
  return UsersCompanion::insert(id, username, "hash", "admin", now, now);
}

// "CREATE [UNIQUE] INDEX <name> ON ..." -> <name>
std::string schemaIndexLastName() {
  const std::string sql = schemaIndexes().back().sql;
  const auto on = sql.find(" ON ");
  const auto start = sql.rfind(' ', on - 1) + 1;
  return sql.substr(start, on - start);
}

int64_t countUsers(AppDatabase& d) { return d.select("SELECT COUNT(*) FROM users").at(0).at(0).toInt(); }

TEST(AppDatabase, OpensLazilyOnItsOwnWorker) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  EXPECT_FALSE(QFileInfo::exists(folder.databasePath()));

  QThread* caller = QThread::currentThread();
  const bool onOtherThread = onWorker(*db, [caller](AppDatabase& d) {
    EXPECT_TRUE(d.isWorkerThread());
    return QThread::currentThread() != caller;
  });
  EXPECT_TRUE(onOtherThread);
  EXPECT_FALSE(db->isWorkerThread());
  EXPECT_TRUE(QFileInfo::exists(folder.databasePath()));
}

TEST(AppDatabase, AFreshFileGetsTheSchemaAtVersion30WithForeignKeysOn) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  const auto [version, foreignKeys, tables] = onWorker(*db, [](AppDatabase& d) {
    return std::make_tuple(d.userVersion(), d.selectOne("PRAGMA foreign_keys")->at(0).toInt(),
                           d.select("SELECT name FROM sqlite_master WHERE type = 'table'").size());
  });
  EXPECT_EQ(version, 30);
  EXPECT_EQ(foreignKeys, 1);
  EXPECT_EQ(tables, schemaTables().size());
}

TEST(AppDatabase, FailuresOfWorkReachTheCallerWithTheirType) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  EXPECT_THROW(onWorker(*db, [](AppDatabase&) { throw NotFoundException("none"); }), NotFoundException);
  EXPECT_THROW(onWorker(*db, [](AppDatabase& d) { d.execute("SELECT * FROM missing_table"); }), SqliteException);
  EXPECT_EQ(onWorker(*db, [](AppDatabase&) { return 7; }), 7);  // the worker goes on
}

TEST(AppDatabase, TransactionsCommitOrRollBackAsAWhole) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  EXPECT_THROW(onWorker(*db, [](AppDatabase& d) {
                 d.transaction([&] {
                   d.users().insert(newUser("u1", "alice"));
                   throw std::runtime_error("half a sale");
                 });
               }),
               std::runtime_error);
  EXPECT_EQ(onWorker(*db, countUsers), 0);

  // A nested level is a savepoint: its failure undoes only its own writes.
  onWorker(*db, [](AppDatabase& d) {
    d.transaction([&] {
      d.users().insert(newUser("u1", "alice"));
      EXPECT_THROW(d.transaction([&] {
        d.users().insert(newUser("u2", "bob"));
        d.users().insert(newUser("u3", "alice"));  // unique violation
      }),
                   SqliteException);
      EXPECT_EQ(d.connection().transactionDepth(), 1);
    });
  });
  EXPECT_EQ(onWorker(*db, countUsers), 1);

  // A caller's rollback takes a committed inner level with it.
  EXPECT_THROW(onWorker(*db, [](AppDatabase& d) {
                 d.transaction([&] {
                   d.transaction([&] { d.users().insert(newUser("u4", "dina")); });
                   throw std::runtime_error("outer fails");
                 });
               }),
               std::runtime_error);
  EXPECT_EQ(onWorker(*db, countUsers), 1);
}

TEST(AppDatabase, ATransactionTakesTheWriteLockAtOnce) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) { d.select("SELECT 1"); });
  // A second connection holding the write lock makes BEGIN IMMEDIATE fail with SQLITE_BUSY.
  SqliteConnection other(folder.databasePath());
  other.execute("PRAGMA busy_timeout = 0");
  other.execute("BEGIN IMMEDIATE");
  const auto code = onWorker(*db, [](AppDatabase& d) {
    sqlite3_busy_timeout(d.connection().handle(), 50);
    try {
      d.transaction([&] { d.users().insert(newUser("u1", "alice")); });
    } catch (const SqliteException& e) {
      return e.resultCode();
    }
    return 0;
  });
  other.execute("ROLLBACK");
  EXPECT_EQ(code, 5);  // SQLITE_BUSY
  EXPECT_EQ(onWorker(*db, countUsers), 0);
}

TEST(AppDatabase, ANegativeUserVersionIsRefusedLikeADamagedFile) {
  TempDataFolder folder;
  executeOnFile(folder.databasePath(), "CREATE TABLE t(x); PRAGMA user_version = -3;");
  auto db = folder.openDatabase();
  try {
    onWorker(*db, [](AppDatabase& d) { d.select("SELECT 1"); });
    FAIL();
  } catch (const DatabaseException& e) {
    EXPECT_EQ(e.code(), "DATABASE_CORRUPT");
  }
  EXPECT_EQ(userVersionOfFile(folder.databasePath()), -3);
  EXPECT_FALSE(QFileInfo::exists(folder.file("backups")));
}

TEST(AppDatabase, AFailedFreshCreationLeavesAnEmptyFileForTheNextStart) {
  TempDataFolder folder;
  // A table named like the last declared index makes that CREATE INDEX fail after every table
  // was created: the whole creation rolls back.
  if (schemaIndexes().empty()) GTEST_SKIP() << "no declared index to trip over";
  executeOnFile(folder.databasePath(), "CREATE TABLE \"" + std::string(schemaIndexLastName()) + "\" (x);");
  auto db = folder.openDatabase();
  EXPECT_THROW(onWorker(*db, [](AppDatabase& d) { d.select("SELECT 1"); }), SqliteException);
  db.reset();
  EXPECT_EQ(userVersionOfFile(folder.databasePath()), 0);
  SqliteConnection check(folder.databasePath());
  EXPECT_EQ(check.select("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'").at(0).at(0).toInt(), 1);
}

// A continuation that runs on the worker (QtFuture::Launch::Sync) may hold the last reference:
// the database then ends on its own worker thread, which must neither abort nor hang.
TEST(AppDatabase, TheLastOwnerMayLetGoOnTheWorker) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  std::promise<void> released;
  auto gate = released.get_future().share();
  auto done = db->run([owner = db, gate](AppDatabase& d) mutable {
    gate.wait();
    d.select("SELECT 1");
    return 0;
  });
  db.reset();
  released.set_value();
  EXPECT_EQ(done.result(), 0);
  QThread::msleep(50);  // the worker ends after handing the result over
}

TEST(AppDatabase, RunAfterCloseFails) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) { d.select("SELECT 1"); });
  db->close();
  EXPECT_THROW(onWorker(*db, [](AppDatabase& d) { d.select("SELECT 1"); }), std::runtime_error);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

TEST(RepositoryOperation, ReturnsTheValueOrTheMappedFailure) {
  testing::TempDataFolder folder;
  auto db = folder.openDatabase();
  const Result<int> ok = runRepositoryOperation<int>(*db, "فشل", [](AppDatabase& d) {
                           return static_cast<int>(d.selectOne("SELECT 41 + 1")->at(0).toInt());
                         }).result();
  ASSERT_TRUE(ok.isOk());
  EXPECT_EQ(ok.value(), 42);

  const Result<void> conflict = runRepositoryOperation<void>(*db, "فشل", [](AppDatabase&) {
                                  throw ConflictException("مشغول", "ACTIVE_SESSION_CONFLICT");
                                }).result();
  ASSERT_TRUE(conflict.isFailure());
  EXPECT_EQ(conflict.failure(), ConflictFailure("مشغول", "ACTIVE_SESSION_CONFLICT"));

  const Result<int> engine = runRepositoryOperation<int>(*db, "فشل تحميل البيانات", [](AppDatabase& d) {
                               d.execute("SELECT * FROM nowhere");
                               return 0;
                             }).result();
  ASSERT_TRUE(engine.isFailure());
  EXPECT_EQ(engine.failure().code(), "UNEXPECTED_ERROR");
  EXPECT_TRUE(engine.failure().message().startsWith("فشل تحميل البيانات: ")) << engine.failure().message().toStdString();
}

}  // namespace
}  // namespace orvanta
