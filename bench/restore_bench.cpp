// Validating a restore candidate against what SQLite and a hash alone cost on the same archive:
// "PRAGMA integrity_check" on the archive's database through a connection of its own, plus a
// streamed SHA-256 of the archive file.
//
// The validation decodes the archive (hashing the payload as it streams to a scratch file),
// checks the copy as the archive held it, opens it as the system's database, checks it again
// against a freshly created schema, stages it with its images and hashes the staged file. The
// candidate is dropped after each run.
//
// The archive is a backup of the shared generator's lounge of RESTORE_BENCH_ROWS money rows
// (default 1,000,000, the file of the other benchmarks, about 1.2 GiB) with 100 images; the file
// and its archive are made once into the scratch folder and kept. The peak memory of one
// validation (VmHWM from just before it) is printed before the runs, the figure last.

#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_service.h"
#include "core/backup/database_file_ops.h"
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

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

using namespace orvanta;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Logger::setSinkForTesting([](const LogRecord&) {});
  const int64_t rows = std::getenv("RESTORE_BENCH_ROWS") ? std::atoll(std::getenv("RESTORE_BENCH_ROWS")) : 1'000'000;
  auto database = generatedBenchFile(QStringLiteral("lounge_%1.db").arg(rows), yearsOfABusyLounge(rows));
  database->run([](AppDatabase& d) { (void)d.userVersion(); }).waitForFinished();
  const QString live = database->path();
  // The source layout holds the images and the archive; the database is the shared file.
  const QString source = QString::fromStdString(benchScratchFolder()) + QStringLiteral("/restore_source_%1").arg(rows);
  QDir().mkpath(source);
  const RestoreLayout sourceLayout(source);
  QString archive;
  const QDir archives(sourceLayout.defaultBackupDirectory());
  if (const QStringList written = archives.entryList({QStringLiteral("*.qorb")}, QDir::Files); !written.isEmpty()) {
    archive = archives.filePath(written.front());
  } else {
    const QString images = sourceLayout.productImagesDirectory();
    QDir().mkpath(images);
    std::mt19937 random(7);
    for (int i = 0; i < 100; ++i) {
      QByteArray bytes(40 * 1024, '\0');
      for (char& c : bytes) c = static_cast<char>(random());
      QFile file(QDir(images).filePath(QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()) +
                                       QStringLiteral(".png")));
      if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    auto lock = std::make_shared<BackupOperationLock>();
    BackupService service(database, sourceLayout, lock, std::make_shared<PreferencesStore>(std::make_shared<MemoryPreferences>()),
                          std::make_shared<RestoreCandidateValidator>(sourceLayout), std::make_shared<SystemClock>());
    const BackupResult result = service.createBackup(sourceLayout.defaultBackupDirectory(), DateTime::now()).result();
    lock->waitForIdle();
    if (!result.succeeded) {
      std::fprintf(stderr, "source backup failed: %s\n", result.errorCode.value_or(QString()).toStdString().c_str());
      return 1;
    }
    archive = *result.file;
  }
  database->close();
  std::printf("archive %.1f MiB (database %.1f MiB)\n", static_cast<double>(QFileInfo(archive).size()) / (1024 * 1024),
              static_cast<double>(QFileInfo(live).size()) / (1024 * 1024));

  const QString target = QString::fromStdString(benchScratchFolder()) + QStringLiteral("/restore_target");
  QDir(target).removeRecursively();
  QDir().mkpath(target);
  const RestoreLayout layout(target);
  auto validator = std::make_shared<RestoreCandidateValidator>(layout);
  (void)validator->referenceSchema();  // built once per validator, as in the program
  {
    resetPeakMemory();
    const long before = statusKilobytes("VmRSS");
    const auto attempt = validator->validate(archive, std::nullopt);
    if (!attempt.hasValue()) {
      std::fprintf(stderr, "validation failed: %s\n", attempt.problem()->code().toStdString().c_str());
      return 1;
    }
    std::printf("one validation: peak memory %.1f MiB above the %.1f MiB before it\n", (statusKilobytes("VmHWM") - before) / 1024.0,
                before / 1024.0);
    std::fflush(stdout);
    deleteDatabaseFile(attempt.value()->stagedFile);
    removeTree(layout.stagedMediaDirectory(attempt.value()->id));
  }

  registerRatio("validate candidate / integrity_check + streamed SHA-256", [validator, layout, archive, live] {
    return RatioSides{[validator, layout, archive] {
                        const auto attempt = validator->validate(archive, std::nullopt);
                        if (!attempt.hasValue()) {
                          std::fprintf(stderr, "validation failed: %s\n", attempt.problem()->code().toStdString().c_str());
                          std::abort();
                        }
                        deleteDatabaseFile(attempt.value()->stagedFile);
                        removeTree(layout.stagedMediaDirectory(attempt.value()->id));
                      },
                      [archive, live] {
                        {
                          SqliteConnection connection(live, true);
                          (void)connection.select("PRAGMA integrity_check");
                        }
                        (void)Sha256::hexOfFile(archive);
                      }};
  }, RatioOptions{.repetitions = 3, .minSeconds = 0.1, .target = 1.5});

  return runRatioBenchmarks(argc, argv);
}
