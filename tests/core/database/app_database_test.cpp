#include "core/database/app_database.h"
#include "core/database/repository_operation.h"
#include "core/database/schema.h"
#include "core/database/sqlite/statement_rows.h"
#include "core/database/tables/users_table.h"
#include "core/error/exceptions.h"

#include "support/table_fixture.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <future>
#include <numeric>

#include <unistd.h>

namespace orvanta {
namespace {

using testing::executeOnFile;
using testing::newUser;
using testing::onWorker;
using testing::TempDataFolder;
using testing::userVersionOfFile;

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

// An error that ends the whole transaction inside a nested level (here a trigger's
// RAISE(ROLLBACK)) breaks every open level: whatever the caller does with the nested error, no
// later statement is written and the outermost level reports the original error.
TEST(AppDatabase, ABrokenTransactionStaysBrokenUntilItsOutermostLevel) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    d.execute("CREATE TEMP TRIGGER boom BEFORE INSERT ON users WHEN NEW.username = 'boom' "
              "BEGIN SELECT RAISE(ROLLBACK, 'boom'); END");
  });
  const auto nestedBoom = [](AppDatabase& d) {
    try {
      d.transaction([&] { d.users().insert(newUser("u-boom", "boom")); });
      ADD_FAILURE() << "the trigger did not fire";
    } catch (const SqliteException&) {
      // passed over, as the conventions allow
    }
  };
  struct Case {
    const char* name;
    std::function<void(AppDatabase&)> afterTheBreak;
  };
  const std::vector<Case> cases = {
      {"a later insert, its error passed over too",
       [](AppDatabase& d) {
         EXPECT_THROW(d.users().insert(newUser("u2", "bob")), SqliteException);
       }},
      {"a later insert whose error goes on", [](AppDatabase& d) { d.users().insert(newUser("u2", "bob")); }},
      {"a later savepoint",
       [](AppDatabase& d) {
         EXPECT_THROW(d.transaction([&] { d.users().insert(newUser("u2", "bob")); }), SqliteException);
       }},
      {"the nested error turned into another", [](AppDatabase&) { throw std::runtime_error("mapped"); }},
      {"nothing more: the body returns", [](AppDatabase&) {}},
      {"a raw read", [](AppDatabase& d) { EXPECT_THROW(d.select("SELECT 1"), SqliteException); }},
  };
  for (const Case& c : cases) {
    const auto [reported, depth, stored] = onWorker(*db, [&](AppDatabase& d) {
      std::string message;
      try {
        d.transaction([&] {
          d.users().insert(newUser("u1", "alice"));
          nestedBoom(d);
          c.afterTheBreak(d);
        });
      } catch (const SqliteException& e) {
        message = e.engineMessage();
      } catch (const std::exception& e) {
        message = std::string("other: ") + e.what();
      }
      return std::make_tuple(message, d.connection().transactionDepth(), countUsers(d));
    });
    EXPECT_EQ(reported, "boom") << c.name;
    EXPECT_EQ(depth, 0) << c.name;
    EXPECT_EQ(stored, 0) << c.name;
  }
  // The connection is sound again once the outermost level is over.
  onWorker(*db, [](AppDatabase& d) { d.transaction([&] { d.users().insert(newUser("u3", "carol")); }); });
  EXPECT_EQ(onWorker(*db, countUsers), 1);
}

// A full disk (the file may not grow past its page limit) inside a nested level: whether the
// engine keeps the transaction or ends it, the outer level's writes land all together or not at
// all, and an ended transaction reports SQLITE_FULL.
TEST(AppDatabase, AFullDiskInsideANestedLevelNeverCommitsHalfTheOuterLevel) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  const auto [outcome, stored] = onWorker(*db, [](AppDatabase& d) {
    d.execute("CREATE TABLE filler (x BLOB)");
    const int64_t pages = d.selectOne("PRAGMA page_count")->at(0).toInt();
    d.execute("PRAGMA max_page_count = " + std::to_string(pages + 40));
    int code = 0;
    try {
      d.transaction([&] {
        d.users().insert(newUser("u1", "alice"));
        try {
          d.transaction([&] {
            for (int i = 0; i < 1000; ++i) d.execute("INSERT INTO filler VALUES (randomblob(8000))");
          });
          ADD_FAILURE() << "the file never filled";
        } catch (const SqliteException& e) {
          EXPECT_EQ(e.resultCode(), SQLITE_FULL);
        }
        try {
          d.users().insert(newUser("u2", "bob"));
        } catch (const SqliteException&) {
        }
      });
    } catch (const SqliteException& e) {
      code = e.resultCode();
    }
    return std::make_pair(code, countUsers(d));
  });
  if (outcome == 0) {
    EXPECT_EQ(stored, 2);
  } else {
    EXPECT_EQ(outcome, SQLITE_FULL);
    EXPECT_EQ(stored, 0);
  }
  EXPECT_EQ(onWorker(*db, [](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM filler")->at(0).toInt(); }), 0);
}

TEST(AppDatabase, TheConnectionIsRefusedOffTheWorker) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) { d.select("SELECT 1"); });
  EXPECT_THROW((void)db->connection(), std::logic_error);
  EXPECT_THROW(db->users().list(), std::logic_error);
  EXPECT_NO_THROW(onWorker(*db, [](AppDatabase& d) { (void)d.connection(); }));
}

// A file the process cannot write opens read-only in SQLite without a word; every later write
// would fail. The open refuses it. Root writes through file modes, so the file is made immutable
// when the system allows it.
TEST(AppDatabase, AFileThatCannotBeWrittenIsRefusedAtOpening) {
  TempDataFolder folder;
  onWorker(*folder.openDatabase(), [](AppDatabase& d) { d.select("SELECT 1"); });
  const QString path = folder.databasePath();
  const bool immutable = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path}) == 0;
  struct Restore {
    QString path;
    bool immutable;
    ~Restore() {
      if (immutable) QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path});
      QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
  } restore{path, immutable};
  if (!immutable) {
    QFile::setPermissions(path, QFile::ReadOwner);
    if (::geteuid() == 0) GTEST_SKIP() << "cannot make a file unwritable for root here";
  }
  auto db = folder.openDatabase();
  try {
    onWorker(*db, [](AppDatabase& d) { d.select("SELECT 1"); });
    ADD_FAILURE() << "opened a file that cannot be written";
  } catch (const DatabaseException& e) {
    EXPECT_EQ(e.code(), kDatabaseReadOnly);
    EXPECT_EQ(e.message(), kDatabaseReadOnlyMessage);
  }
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

// The start-up gate's continuations hold the database; when the caller lets go first, the last
// reference goes away on the worker itself, which must not take the process down.
TEST(AppDatabase, TheLastReferenceMayGoAwayOnItsOwnWorker) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  std::promise<void> released;
  std::shared_future<void> callerLetGo = released.get_future().share();
  auto future = db->run([keep = db, callerLetGo](AppDatabase& d) {
    callerLetGo.wait();
    return d.userVersion();
  });
  db.reset();
  released.set_value();
  EXPECT_EQ(future.result(), 30);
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

TEST(RepositoryOperation, ARepositorysOwnTableMapsWhatTheBodyThrew) {
  testing::TempDataFolder folder;
  auto db = folder.openDatabase();
  int mapped = 0;
  const auto table = [&mapped](const std::exception_ptr& error) {
    ++mapped;
    try {
      std::rethrow_exception(error);
    } catch (const NotFoundException& e) {
      return NotFoundFailure(e.message());  // the standard code, whatever was thrown
    } catch (const SqliteException&) {
      return DatabaseFailure(QStringLiteral("تعذر قراءة الأنشطة"));
    }
  };

  const Result<void> missing = runRepositoryOperation<void>(*db, table, [](AppDatabase&) {
                                 throw NotFoundException("غير موجود", "PRODUCT_NOT_FOUND");
                               }).result();
  ASSERT_TRUE(missing.isFailure());
  EXPECT_EQ(missing.failure(), NotFoundFailure("غير موجود"));

  const Result<int> engine = runRepositoryOperation<int>(*db, table, [](AppDatabase& d) {
                               d.execute("SELECT * FROM nowhere");
                               return 0;
                             }).result();
  ASSERT_TRUE(engine.isFailure());
  EXPECT_EQ(engine.failure(), DatabaseFailure("تعذر قراءة الأنشطة"));

  // A body may answer with a failure of its own; it passes untouched, the table unasked.
  const Result<void> refused = runRepositoryOperation<void>(*db, table, [](AppDatabase&) -> Result<void> {
                                 return ValidationFailure("لا يمكن حذف فئة بها منتجات");
                               }).result();
  ASSERT_TRUE(refused.isFailure());
  EXPECT_EQ(refused.failure(), ValidationFailure("لا يمكن حذف فئة بها منتجات"));
  EXPECT_EQ(mapped, 2);

  // Neither a programming error nor what the table does not know becomes a failure.
  auto bug = runRepositoryOperation<int>(*db, table, [](AppDatabase&) -> int { throw std::logic_error("bug"); });
  EXPECT_THROW((void)bug.result(), std::logic_error);
  auto unknown = runRepositoryOperation<int>(*db, table, [](AppDatabase&) -> int { throw ConflictException("c"); });
  EXPECT_THROW((void)unknown.result(), ConflictException);
  EXPECT_EQ(mapped, 3);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

TEST(AppDatabase, TheLastOwnerMayLetGoOnTheWorkerItself) {
  testing::TempDataFolder folder;
  auto db = folder.openDatabase();
  std::weak_ptr<AppDatabase> watch = db;
  auto future = db->run([](AppDatabase& d) { return d.userVersion(); });
  auto released = future.then(QtFuture::Launch::Sync, [keep = std::move(db)](int version) mutable {
    keep.reset();  // runs on the worker: the database ends from one of its own tasks
    return version;
  });
  EXPECT_EQ(released.result(), 30);
  EXPECT_TRUE(watch.expired());
}

// An eachRow callback that issues more distinct statements than the cache holds: the outer
// statement is in use throughout, so it is never finalized under the loop.
TEST(SqliteConnection, AStatementBeingSteppedOutlivesACacheFilledFromItsOwnLoop) {
  TempDataFolder folder;
  SqliteConnection connection(folder.databasePath());
  constexpr int kRows = 40;
  constexpr int kPerRow = 20;  // 800 distinct statements in all, past the cache's 512
  static_assert(kRows * kPerRow > static_cast<int>(SqliteConnection::kStatementCacheLimit));
  PreparedStatement& outer = connection.statement(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) SELECT i, i * 7 FROM n");
  std::vector<int64_t> seen;
  int64_t innerSum = 0;
  eachRow(outer, {SqlValue(int64_t{kRows})}, [&](PreparedStatement& row) {
    const int64_t i = row.column(0).toInt();
    EXPECT_EQ(row.column(1).toInt(), i * 7);
    seen.push_back(i);
    for (int k = 0; k < kPerRow; ++k) {
      const std::string sql = "SELECT ? + " + std::to_string((i - 1) * kPerRow + k);
      innerSum += connection.select(sql, {SqlValue(int64_t{1})}).at(0).at(0).toInt();
    }
    EXPECT_LE(connection.cachedStatementCount(), SqliteConnection::kStatementCacheLimit);
  });
  std::vector<int64_t> expected(kRows);
  std::iota(expected.begin(), expected.end(), 1);
  EXPECT_EQ(seen, expected);
  const int64_t n = kRows * kPerRow;
  EXPECT_EQ(innerSum, n + n * (n - 1) / 2);
  // Reset again, the outer statement may go like any other; the cache stays usable.
  connection.clearStatementCache();
  EXPECT_EQ(connection.cachedStatementCount(), 0U);
  EXPECT_EQ(connection.select("SELECT 2").at(0).at(0).toInt(), 2);
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

// Schema statements run once and leave the cache to the statements that come back; they still
// fail as any statement does.
TEST(SqliteConnection, SchemaStatementsRunWithoutTakingRoomInTheCache) {
  TempDataFolder folder;
  SqliteConnection connection(folder.databasePath());
  connection.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT)");
  connection.execute("\n  create index idx_t_name ON t(name)");
  connection.execute("ALTER TABLE t ADD COLUMN note TEXT");
  EXPECT_EQ(connection.cachedStatementCount(), 0U);
  connection.execute("INSERT INTO t (name, note) VALUES (?, ?)", {SqlValue(QStringLiteral("a")), SqlValue(QStringLiteral("b"))});
  EXPECT_EQ(connection.cachedStatementCount(), 1U);
  EXPECT_EQ(connection.select("SELECT note FROM t WHERE name = ?", {SqlValue(QStringLiteral("a"))}).at(0).at(0).toText(),
            QStringLiteral("b"));
  EXPECT_THROW(connection.execute("CREATE TABLE t (id INTEGER)"), SqliteException);
  connection.execute("DROP TABLE t");
  EXPECT_THROW((void)connection.select("SELECT name FROM t"), SqliteException);
}

}  // namespace
}  // namespace orvanta
