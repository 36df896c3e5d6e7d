// A backup of the benchmarks' two-year lounge file with 100 images against the work no backup can
// skip, done with SQLite and a hash alone: VACUUM INTO through a connection of its own, SQLite's
// integrity check of that copy, and a streamed SHA-256 of it. The backup does the same three (its
// integrity check beside the writing, on a thread of its own), and on top reads the row counts,
// collects the images, writes the archive (hashing it as it goes), decodes and checks the written
// archive again and publishes it.
//
// The file is the shared generator's lounge of BACKUP_BENCH_ROWS money rows (default 1,000,000,
// the file of the other benchmarks, about 1.2 GiB), generated once into the scratch folder and
// kept. The peak memory of one backup (VmHWM from just before it) and what stays resident after it
// are printed before the runs, the figure last.

#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_service.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/backup/sha256.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/platform/platform_channels.h"
#include "core/utils/clock.h"
#include "core/utils/logger.h"
#include "ratio_runner.h"
#include "support/generated_bench_file.h"
#include "support/process_memory.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

using namespace orvanta;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  const int64_t rows = std::getenv("BACKUP_BENCH_ROWS") ? std::atoll(std::getenv("BACKUP_BENCH_ROWS")) : 1'000'000;
  // The layout's folder holds the images and the restore area; the database is the shared file.
  const QString folder = QString::fromStdString(benchScratchFolder()) + QStringLiteral("/backup_%1").arg(rows);
  auto database = generatedBenchFile(QStringLiteral("lounge_%1.db").arg(rows), yearsOfABusyLounge(rows));
  database->run([](AppDatabase& d) { (void)d.userVersion(); }).waitForFinished();
  const QString live = database->path();

  // 100 product images of 40 KiB, named by their content.
  const QString images = QDir(folder).filePath(QStringLiteral("media/product_images"));
  QDir().mkpath(images);
  std::mt19937 random(7);
  for (int i = 0; i < 100; ++i) {
    QByteArray bytes(40 * 1024, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    const QString name = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) + QStringLiteral(".png");
    QFile file(QDir(images).filePath(name));
    if (!file.exists() && file.open(QIODevice::WriteOnly)) file.write(bytes);
  }
  std::printf("database %.1f MiB, 100 images\n", static_cast<double>(QFileInfo(live).size()) / (1024 * 1024));

  const RestoreLayout layout(folder);
  auto lock = std::make_shared<BackupOperationLock>();
  auto preferences = std::make_shared<PreferencesStore>(std::make_shared<MemoryPreferences>());
  auto service = std::make_shared<BackupService>(database, layout, lock, preferences,
                                                 std::make_shared<RestoreCandidateValidator>(layout), std::make_shared<SystemClock>());
  {
    QTemporaryDir target(folder + QStringLiteral("/run-XXXXXX"));
    resetPeakMemory();
    const long before = statusKilobytes("VmRSS");
    const BackupResult result = service->createBackup(target.filePath(QStringLiteral("b")), DateTime::now()).result();
    if (!result.succeeded) {
      std::fprintf(stderr, "backup failed: %s\n", result.errorCode.value_or(QString()).toStdString().c_str());
      return 1;
    }
    std::printf("one backup: archive %.1f MiB, peak memory %.1f MiB above the %.1f MiB before it, %.1f MiB resident after it\n",
                static_cast<double>(QFileInfo(*result.file).size()) / (1024 * 1024),
                (statusKilobytes("VmHWM") - before) / 1024.0, before / 1024.0, statusKilobytes("VmRSS") / 1024.0);
    std::fflush(stdout);
  }

  registerRatio("backup with 100 images / VACUUM INTO + integrity_check + streamed SHA-256", [service, live, folder] {
    auto target = std::make_shared<QTemporaryDir>(folder + QStringLiteral("/run-XXXXXX"));
    return RatioSides{[service, target] {
                        const BackupResult result = service->createBackup(target->filePath(QStringLiteral("b")), DateTime::now()).result();
                        if (!result.succeeded) {
                          std::fprintf(stderr, "backup failed: %s\n", result.errorCode.value_or(QString()).toStdString().c_str());
                          std::abort();
                        }
                        QFile::remove(*result.file);
                      },
                      [live, target] {
                        const QString copy = target->filePath(QStringLiteral("copy.db"));
                        {
                          SqliteConnection connection(live);
                          connection.execute("VACUUM INTO ?", {copy});
                        }
                        {
                          SqliteConnection connection(copy, true);
                          const auto rows = connection.select("PRAGMA integrity_check");
                          if (rows.size() != 1 || rows.front().at(0).toText() != QLatin1String("ok")) std::abort();
                        }
                        (void)Sha256::hexOfFile(copy);
                        QFile::remove(copy);
                      }};
  }, RatioOptions{.repetitions = 3, .minSeconds = 0.1, .target = 1.5});

  const int code = runRatioBenchmarks(argc, argv);
  database->close();
  return code;
}
