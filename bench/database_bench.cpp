// Measures the table layer and the worker against plain SQLite in one run and prints the ratios:
//   - 10,000 single-row inserts in one transaction: UsersCompanion through the table layer
//     against the same INSERT prepared once on a raw sqlite3* handle;
//   - a trivial query through AppDatabase::run against the same query called directly.

#include "core/database/app_database.h"
#include "core/database/tables/users_table.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <iostream>

namespace {

using namespace orvanta;

constexpr int kRows = 10000;

QString tempPath(QTemporaryDir& dir, const char* name) { return dir.filePath(QString::fromLatin1(name)); }

void BM_RawInsert(benchmark::State& state) {
  QTemporaryDir dir;
  const QByteArray path = tempPath(dir, "raw.db").toUtf8();
  sqlite3* db = nullptr;
  sqlite3_open(path.constData(), &db);
  sqlite3_exec(db, Users::definition().createStatement().toUtf8().constData(), nullptr, nullptr, nullptr);
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v3(db,
                     "INSERT INTO \"users\" (\"id\", \"username\", \"password_hash\", \"role\", \"created_at\", "
                     "\"updated_at\") VALUES (?, ?, ?, ?, ?, ?)",
                     -1, SQLITE_PREPARE_PERSISTENT, &insert, nullptr);
  int round = 0;
  for (auto _ : state) {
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
  sqlite3_finalize(insert);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_TableLayerInsert(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = AppDatabase::overFile(tempPath(dir, "layer.db"));
  int round = 0;
  for (auto _ : state) {
    db->run([round](AppDatabase& d) {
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
  state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_DirectQuery(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = AppDatabase::overFile(tempPath(dir, "direct.db"));
  // Direct: the same statement on the connection, from the thread that owns it.
  db->run([&state](AppDatabase& d) {
      for (auto _ : state) benchmark::DoNotOptimize(d.select("SELECT 1"));
    }).waitForFinished();
}

void BM_WorkerQuery(benchmark::State& state) {
  QTemporaryDir dir;
  auto db = AppDatabase::overFile(tempPath(dir, "worker.db"));
  db->run([](AppDatabase& d) { return d.select("SELECT 1").size(); }).waitForFinished();
  for (auto _ : state) {
    benchmark::DoNotOptimize(db->run([](AppDatabase& d) { return d.select("SELECT 1").size(); }).result());
  }
}

// Real time throughout: the layer's and the worker's work runs on the worker thread.
BENCHMARK(BM_RawInsert)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_TableLayerInsert)->Unit(benchmark::kMillisecond)->MinTime(1.0)->UseRealTime();
BENCHMARK(BM_DirectQuery)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_WorkerQuery)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&](const char* a, const char* b) { return reporter.ratio(a, b).value_or(0.0); };
  std::cout << "ratio table layer / raw sqlite (10,000 inserts): " << ratio("BM_TableLayerInsert", "BM_RawInsert") << "\n";
  std::cout << "ratio worker / direct (trivial query): " << ratio("BM_WorkerQuery", "BM_DirectQuery") << "\n";
  benchmark::Shutdown();
  return 0;
}
