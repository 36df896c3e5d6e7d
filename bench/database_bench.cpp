// The table layer and the worker against plain SQLite, measured in one run:
//   - 10,000 single-row inserts in one transaction: UsersCompanion through the table layer (with
//     its checks, on the worker) against the same INSERT prepared once on a raw sqlite3* handle;
//   - 4,096 trivial queries, each its own request through AppDatabase::run, against the same query
//     sent to a connection on a plain thread of our own as a queued call answered by a promise.
// Both insert files carry the full schema, and live in the scratch folder (memory when it can),
// so what differs is the code path, not the disk's flush times.

#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/database/tables/users_table.h"
#include "core/utils/logger.h"
#include "ratio_runner.h"

#include <sqlite3.h>

#include <memory>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QTemporaryDir>

namespace {

using namespace orvanta;

QString scratchTemplate() { return QString::fromStdString(benchScratchFolder()) + QStringLiteral("/orvanta-bench-XXXXXX"); }

constexpr int kRows = 10000;
constexpr int kQueries = 4096;

// One raw connection with the users table and its INSERT prepared once.
struct RawInsert {
  QTemporaryDir dir{scratchTemplate()};
  sqlite3* db = nullptr;
  sqlite3_stmt* insert = nullptr;
  int round = 0;

  RawInsert() {
    const QString file = dir.filePath(QStringLiteral("raw.db"));
    {
      auto schema = AppDatabase::overFile(file);  // the same tables, indexes and triggers
      schema->run([](AppDatabase& d) { d.execute("SELECT 1"); }).waitForFinished();
    }
    const QByteArray path = file.toUtf8();
    sqlite3_open(path.constData(), &db);
    sqlite3_exec(db, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
    sqlite3_prepare_v3(db,
                       "INSERT INTO \"users\" (\"id\", \"username\", \"password_hash\", \"role\", \"created_at\", "
                       "\"updated_at\") VALUES (?, ?, ?, ?, ?, ?)",
                       -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
  }
  ~RawInsert() {
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }

  void operator()() {
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < kRows; ++i) {
      const QByteArray id = QStringLiteral("%1-%2").arg(round).arg(i).toUtf8();
      const QByteArray now = DateTime::now().toStorageText().toUtf8();
      sqlite3_bind_text(insert, 1, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 2, id.constData(), static_cast<int>(id.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 3, "hash", -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 4, "employee", -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 5, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(insert, 6, now.constData(), static_cast<int>(now.size()), SQLITE_TRANSIENT);
      sqlite3_step(insert);
      sqlite3_reset(insert);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    ++round;
  }
};

struct LayerInsert {
  QTemporaryDir dir{scratchTemplate()};
  std::shared_ptr<AppDatabase> db = AppDatabase::overFile(dir.filePath(QStringLiteral("layer.db")));
  int round = 0;

  void operator()() {
    db->run([round = round](AppDatabase& d) {
        d.transaction([&] {
          for (int i = 0; i < kRows; ++i) {
            const QString id = QStringLiteral("%1-%2").arg(round).arg(i);
            const DateTime now = DateTime::now();
            d.users().insert(UsersCompanion::insert(id, id, QStringLiteral("hash"), QStringLiteral("employee"), now, now));
          }
        });
      }).waitForFinished();
    ++round;
  }
};

struct Queries {
  QTemporaryDir dir{scratchTemplate()};
  std::shared_ptr<AppDatabase> db = AppDatabase::overFile(dir.filePath(QStringLiteral("query.db")));

  // Each query a request of its own, waited for.
  void throughWorker() {
    for (int i = 0; i < kQueries; ++i) {
      benchmark::DoNotOptimize(db->run([](AppDatabase& d) { return d.select("SELECT 1").size(); }).result());
    }
  }
};

// The floor of a request's round trip: the same query on a connection that a plain thread of our
// own opened, each one a queued call to that thread answered through a promise and waited for.
struct QueuedRoundTrip {
  QTemporaryDir dir{scratchTemplate()};
  QThread thread;
  QObject* context = new QObject;
  std::unique_ptr<SqliteConnection> connection;

  QueuedRoundTrip() {
    context->moveToThread(&thread);
    thread.start();
    const QString file = dir.filePath(QStringLiteral("plain.db"));
    QMetaObject::invokeMethod(context, [this, file] { connection = std::make_unique<SqliteConnection>(file); },
                              Qt::BlockingQueuedConnection);
  }
  ~QueuedRoundTrip() {
    QMetaObject::invokeMethod(context, [this] {
      connection.reset();
      delete context;
    }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
  }

  void operator()() {
    for (int i = 0; i < kQueries; ++i) {
      auto promise = std::make_shared<QPromise<size_t>>();
      QFuture<size_t> answer = promise->future();
      promise->start();
      QMetaObject::invokeMethod(context, [this, promise] {
        promise->addResult(connection->select("SELECT 1").size());
        promise->finish();
      }, Qt::QueuedConnection);
      benchmark::DoNotOptimize(answer.result());
    }
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});  // keep the schema's log lines out of the table
  registerRatio(
      "table layer / raw sqlite (10,000 inserts)",
      [] {
        auto raw = std::make_shared<RawInsert>();
        auto layer = std::make_shared<LayerInsert>();
        return RatioSides{[layer] { (*layer)(); }, [raw] { (*raw)(); }};
      },
      // All computation on both sides (the files are in memory where it can): process CPU time,
      // so the time other programs take the processor away falls on neither side.
      RatioOptions{.clock = RatioClock::processCpu, .target = 1.3});
  // Both sides wait for another thread to wake: the wall clock.
  registerRatio("worker / queued call to a plain thread and back (trivial query)", [] {
    auto q = std::make_shared<Queries>();
    auto plain = std::make_shared<QueuedRoundTrip>();
    return RatioSides{[q] { q->throughWorker(); }, [plain] { (*plain)(); }};
  }, RatioOptions{.target = 1.5});
  return runRatioBenchmarks(argc, argv);
}
