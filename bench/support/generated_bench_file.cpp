/*
 * Opens a generated database at a path in the scratch folder, building it first if no file is
 * there. An existing file is accepted by its path alone, so `options` and `extend` count only when
 * it is built, and different data needs a different path. A new file is filled on the database
 * worker, closed, checked for sidecars, renamed and then reopened under its final name.
 */
#include "support/generated_bench_file.h"

#include "core/database/app_database.h"
#include "ratio_runner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <stdexcept>

namespace orvanta {

std::shared_ptr<AppDatabase> generatedBenchFile(const QString& relativePath, const LoungeDataOptions& options,
                                                const std::function<void(AppDatabase&)>& extend) {
  const QString path = QDir(QString::fromStdString(benchScratchFolder())).filePath(relativePath);
  if (QFile::exists(path)) return AppDatabase::overFile(path);
  QDir().mkpath(QFileInfo(path).absolutePath());
  const QString partial = path + QStringLiteral(".partial");
  // The empty suffix removes the partial database itself, the others its leftover SQLite sidecars.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) QFile::remove(partial + QLatin1String(suffix));

  const auto started = std::chrono::steady_clock::now();
  auto building = AppDatabase::overFile(partial);
  const LoungeDataSummary summary = building->run([options, extend](AppDatabase& d) {
                                             LoungeDataSummary written = generateLoungeData(d, options);
                                             if (extend) extend(d);
                                             return written;
                                           }).result();
  building->close();
  building.reset();
  // The rename moves only the main file, so content still in a sidecar would be left behind.
  for (const char* suffix : {"-journal", "-wal", "-shm"}) {
    if (QFile::exists(partial + QLatin1String(suffix))) throw std::runtime_error("generated file left a sidecar");
  }
  if (!QFile::rename(partial, path)) throw std::runtime_error("could not rename the generated file to " + path.toStdString());
  std::printf("generated %lld money rows, %lld customers, %lld audit rows in %.1f s: %s\n",
              static_cast<long long>(summary.transactions), static_cast<long long>(summary.customers),
              static_cast<long long>(summary.auditLogs),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), path.toStdString().c_str());
  std::fflush(stdout);
  return AppDatabase::overFile(path);
}

}  // namespace orvanta
