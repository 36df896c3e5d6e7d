// A backup of a generated lounge file with 100 images against SQLite's own copy of the same
// file: VACUUM INTO through a connection of its own, then a streamed SHA-256 of the result.
// The backup does that copy too, and on top reads the row counts, collects the images, writes
// the archive (hashing it as it goes), decodes and checks the written archive again, runs the
// copy's integrity check (beside the writing, on a thread of its own) and publishes it.
//
// The database part of an archive is limited to 512 MiB, so the file stays below that. Its size
// comes from BACKUP_BENCH_ROWS money rows (default 1,000,000); it is generated once into the
// scratch folder and kept. Peak memory (VmHWM) is printed after the runs.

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

namespace {

using namespace orvanta;

class MemoryPreferences : public PreferencesChannel {
 public:
  PreferenceMap load() override { return {}; }
  void save(const PreferenceMap&) override {}
};

long peakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  const int64_t rows = std::getenv("BACKUP_BENCH_ROWS") ? std::atoll(std::getenv("BACKUP_BENCH_ROWS")) : 1'000'000;
  const QString folder = QString::fromStdString(benchScratchFolder()) + QStringLiteral("/backup_%1").arg(rows);
  const QString live = QDir(folder).filePath(QStringLiteral("velmora.db"));
  LoungeDataOptions options;
  options.moneyRows = rows;
  options.customers = rows / 200;
  auto database = generatedBenchFile(QStringLiteral("backup_%1/velmora.db").arg(rows), options);
  database->run([](AppDatabase& d) { (void)d.userVersion(); }).waitForFinished();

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
  const long before = peakKilobytes();

  registerRatio("backup with 100 images / VACUUM INTO + streamed SHA-256", [service, live, folder] {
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
                        (void)Sha256::hexOfFile(copy);
                        QFile::remove(copy);
                      }};
  }, RatioOptions{.repetitions = 3, .minSeconds = 0.1, .target = 1.5});

  // The same copy with the check a backup cannot skip: SQLite's integrity check of the copy.
  registerRatio("backup with 100 images / VACUUM INTO + integrity_check + streamed SHA-256", [service, live, folder] {
    auto target = std::make_shared<QTemporaryDir>(folder + QStringLiteral("/run-XXXXXX"));
    return RatioSides{[service, target] {
                        const BackupResult result = service->createBackup(target->filePath(QStringLiteral("b")), DateTime::now()).result();
                        if (!result.succeeded) std::abort();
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
                          (void)connection.select("PRAGMA integrity_check");
                        }
                        (void)Sha256::hexOfFile(copy);
                        QFile::remove(copy);
                      }};
  }, RatioOptions{.repetitions = 3, .minSeconds = 0.1, .target = 1.5});

  const int code = runRatioBenchmarks(argc, argv);
  std::printf("peak memory: %.1f MiB before the runs, %.1f MiB after\n", before / 1024.0, peakKilobytes() / 1024.0);
  database->close();
  return code;
}
