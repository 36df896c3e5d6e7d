// Backups and restores of databases past the sizes that fit a 32-bit length or a buffer in memory.
//
// The files live in /dev/shm when it has room for them (nothing here needs a disk, and a disk would
// make the test minutes long), else in the temporary folder; with room in neither the test is
// skipped. Peak memory is the process's high-water mark (VmHWM) from just before an operation,
// reset through /proc/self/clear_refs, against its resident size then.

#include "core/backup/archive_fixture.h"
#include "core/backup/backup_archive.h"
#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_service.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_bootstrap.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_fixture.h"
#include "core/backup/sha256.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "support/await_future.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include <sys/statvfs.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ORVANTA_UNDER_ASAN 1
#endif

namespace orvanta {
namespace {

using testing::await;

constexpr int64_t kMiB = int64_t{1} << 20;
constexpr int64_t kGiB = int64_t{1} << 30;
// What a backup, review or start-up restore of the large file may add to the resident memory.
constexpr int64_t kMemoryBound = 200 * kMiB;
// A review or preparation of a few GiB takes minutes on a loaded machine.
constexpr int kWaitMs = 15 * 60 * 1000;

// A folder under /dev/shm, or else under the temporary folder, with `needed` bytes free; none
// when neither has them.
std::optional<QString> roomyBase(int64_t needed) {
  for (const QString& base : {QStringLiteral("/dev/shm"), QDir::tempPath()}) {
    struct statvfs info {};
    if (::access(base.toLocal8Bit().constData(), W_OK) != 0 || ::statvfs(base.toLocal8Bit().constData(), &info) != 0) continue;
    if (static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize) >= needed) return base;
  }
  return std::nullopt;
}

int64_t statusBytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(key, 0) == 0) return std::stoll(line.substr(key.size())) * 1024;
  }
  return -1;
}

// The growth of the resident memory's high-water mark from its construction on; none where the
// kernel cannot reset the mark or the sanitizer's own bookkeeping (its quarantine of freed
// blocks) makes the figure meaningless.
class PeakMemory {
 public:
  PeakMemory() {
#ifndef ORVANTA_UNDER_ASAN
    std::ofstream reset("/proc/self/clear_refs");
    reset << "5";
    reset.close();
    measurable_ = reset.good() && statusBytes("VmHWM") >= 0;
#endif
    base_ = statusBytes("VmRSS");
  }
  [[nodiscard]] std::optional<int64_t> growth() const {
    if (!measurable_) return std::nullopt;
    return statusBytes("VmHWM") - base_;
  }

 private:
  bool measurable_ = false;
  int64_t base_ = 0;
};

#define EXPECT_WITHIN_MEMORY_BOUND(peak, what)                                                              \
  do {                                                                                                      \
    if (const auto grown = (peak).growth()) {                                                               \
      EXPECT_LT(*grown, kMemoryBound) << what << " grew the resident memory by " << *grown / kMiB << " MiB"; \
    }                                                                                                       \
  } while (false)

// Fills the audit log of a fresh database file with `rows` rows of 1 MiB each, in one transaction
// without a journal: a valid file of this schema of any size, written at the disk's pace.
void fillAuditLog(const QString& file, int64_t rows) {
  SqliteConnection connection(file);
  connection.execute("PRAGMA journal_mode = OFF");
  connection.execute("PRAGMA synchronous = OFF");
  connection.execute("BEGIN");
  connection.execute(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
      "INSERT INTO audit_logs (id, action, entity_type, new_value, created_at) "
      "SELECT 'bulk-' || i, 'bulk', 'test', zeroblob(?), '2026-03-14T10:00:00.000' FROM n",
      {rows, kMiB});
  connection.execute("COMMIT");
}

int64_t bulkRows(AppDatabase& database) {
  return testing::onWorker(database, [](AppDatabase& db) {
    return db.select("SELECT COUNT(*) FROM audit_logs WHERE action = 'bulk'").front().at(0).toInt();
  });
}

// A database of more than 2 GiB is backed up, reviewed and restored at start-up, each step within
// the memory bound, and comes back whole.
TEST(LargeDatabaseTest, ADatabaseAbove2GiBIsBackedUpReviewedAndRestoredInBoundedMemory) {
  constexpr int64_t kRows = 2 * 1024 + 16;  // 2 GiB and 16 MiB of rows, and the pages around them
  // The live file, its snapshot and the archive at once.
  const auto base = roomyBase(3 * (kRows + 64) * kMiB + kGiB);
  if (!base) GTEST_SKIP() << "no folder with room for three copies of a 2 GiB database";
  QTemporaryDir root(*base + QStringLiteral("/orvanta-large-XXXXXX"));
  ASSERT_TRUE(root.isValid());
  const RestoreLayout sourceLayout(root.filePath(QStringLiteral("source")));
  const RestoreLayout layout(root.filePath(QStringLiteral("target")));
  QDir().mkpath(sourceLayout.dataDirectory());
  QDir().mkpath(layout.dataDirectory());
  auto clock = std::make_shared<test::FakeClock>();

  {
    auto fresh = AppDatabase::overFile(sourceLayout.databaseFile());
    testing::onWorker(*fresh, [](AppDatabase& db) { (void)db.userVersion(); });
    fresh->close();
  }
  fillAuditLog(sourceLayout.databaseFile(), kRows);
  ASSERT_GT(QFileInfo(sourceLayout.databaseFile()).size(), 2 * kGiB);

  QString archive;
  {
    auto database = AppDatabase::overFile(sourceLayout.databaseFile());
    testing::onWorker(*database, [](AppDatabase& db) { (void)db.userVersion(); });
    auto lock = std::make_shared<BackupOperationLock>();
    BackupService service(database, sourceLayout, lock, testing::memoryPreferences(),
                          std::make_shared<RestoreCandidateValidator>(sourceLayout), clock);
    const PeakMemory peak;
    const BackupResult result = service.createBackup(sourceLayout.defaultBackupDirectory(), DateTime::local(2026, 3, 14, 10, 30)).result();
    EXPECT_WITHIN_MEMORY_BOUND(peak, "the backup");
    lock->waitForIdle();
    database->close();
    ASSERT_TRUE(result.succeeded) << result.errorCode.value_or(QString()).toStdString();
    archive = *result.file;
    EXPECT_GT(result.manifest->payloadBytes, 2 * kGiB);
    EXPECT_EQ(QFileInfo(archive).size(), result.manifest->encode().size() + 1 + result.manifest->payloadBytes);
  }
  deleteDatabaseFile(sourceLayout.databaseFile());  // room for the review's copy

  // A small live database to be replaced.
  auto live = AppDatabase::overFile(layout.databaseFile());
  testing::onWorker(*live, [](AppDatabase& db) { (void)db.userVersion(); });
  auto store = std::make_shared<PendingRestoreStore>(layout);
  auto preferences = testing::memoryPreferences();
  {
    auto lock = std::make_shared<BackupOperationLock>();
    RestoreCoordinator coordinator(layout, lock, store, std::make_shared<RestoreCandidateValidator>(layout, clock), {},
                                   preferences, live, clock);
    std::optional<RestoreAttempt<RestoreCandidate>> candidate;
    {
      const PeakMemory peak;
      candidate = await(coordinator.review(archive, std::nullopt), kWaitMs);
      EXPECT_WITHIN_MEMORY_BOUND(peak, "the review");
    }
    ASSERT_TRUE(candidate->hasValue()) << candidate->problem()->code().toStdString();
    QFile::remove(archive);
    const auto marker = await(coordinator.prepare(*candidate->value(), DateTime::local(2026, 3, 15, 9, 0), std::nullopt), kWaitMs);
    ASSERT_TRUE(marker.hasValue()) << marker.problem()->code().toStdString();
    lock->waitForIdle();
  }
  live->close();

  auto lock = std::make_shared<BackupOperationLock>();
  auto service = std::make_shared<BackupService>(nullptr, layout, lock, preferences,
                                                 std::make_shared<RestoreCandidateValidator>(layout, clock), clock);
  RestoreBootstrap bootstrap(layout, service, store, preferences, clock);
  const PeakMemory peak;
  const RestoreBoot boot = bootstrap.run();
  EXPECT_WITHIN_MEMORY_BOUND(peak, "the start-up restore");
  lock->waitForIdle();
  ASSERT_TRUE(boot.outcome.has_value());
  EXPECT_EQ(boot.outcome->code, QStringLiteral("RESTORE_SUCCEEDED"));
  ASSERT_TRUE(boot.database);
  EXPECT_EQ(bulkRows(*boot.database), kRows);
  boot.database->close();
}

// Writes the archive stream to `fd`, seeking over runs of zeros so that the archive of a sparse
// database stays sparse.
struct SparseSink {
  int fd;
  int64_t written = 0;
  void operator()(const char* data, size_t size) {
    static const std::vector<char> zeros(size_t{1} << 16, '\0');
    for (size_t done = 0; done < size;) {
      const size_t step = std::min(size - done, zeros.size());
      if (std::memcmp(data + done, zeros.data(), step) == 0) {
        ASSERT_GE(::lseek(fd, static_cast<off_t>(step), SEEK_CUR), 0);
      } else {
        ASSERT_EQ(::write(fd, data + done, step), static_cast<ssize_t>(step));
      }
      done += step;
    }
    written += static_cast<int64_t>(size);
  }
};

// A database longer than the 32-bit length can tell goes into the container's 64-bit form, with
// an image after it, and reads back through the archive checks. The database is a sparse file
// whose first bytes are the SQLite header: the container does not look inside it.
TEST(LargeDatabaseTest, ADatabaseAbove4GiBRoundTripsThroughTheWideContainerHeader) {
  constexpr int64_t kLength = 4 * kGiB + 3 * kMiB + 5;
  const auto base = roomyBase(256 * kMiB);
  if (!base) GTEST_SKIP() << "no folder with room for the test's files";
  QTemporaryDir root(*base + QStringLiteral("/orvanta-wide-XXXXXX"));
  ASSERT_TRUE(root.isValid());
  const QString database = root.filePath(QStringLiteral("sparse.db"));
  {
    QFile file(database);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("SQLite format 3", 16);
    ASSERT_TRUE(file.resize(kLength));
  }
  const QByteArray image("an image after four gigabytes");
  const BackupMedia media{{QString::fromStdString(testing::imageName(image)), image}};
  const ContainerPlan plan = planBackupContainer(database, media);
  ASSERT_EQ(plan.containerBytes(), 24 + kLength + 8 + static_cast<int64_t>(media[0].first.size()) + image.size());

  BackupManifest manifest;
  manifest.createdAt = DateTime::local(2026, 3, 14, 10);
  manifest.rowCounts = {{QStringLiteral("t"), 1}};
  manifest.payloadSha256 = QString(64, QLatin1Char('0'));
  manifest.payloadBytes = plan.containerBytes();
  manifest.mediaEntries = plan.entries;
  // The manifest line goes first with a stand-in digest of the same length, and again over
  // itself once the stream has been hashed.
  const QString archive = root.filePath(QStringLiteral("wide.qorb"));
  testing::writeBytes(archive, manifest.encode() + '\n');
  const int fd = ::open(archive.toLocal8Bit().constData(), O_RDWR);
  ASSERT_GE(fd, 0);
  ASSERT_GE(::lseek(fd, 0, SEEK_END), 0);
  Sha256 hash;
  SparseSink sink{fd};
  streamBackupContainer(plan, [&](const char* data, size_t size) {
    hash.update(data, size);
    sink(data, size);
  });
  manifest.payloadSha256 = hash.hexDigest();
  const QByteArray line = manifest.encode();
  const int64_t end = line.size() + 1 + plan.containerBytes();
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(end)), 0);
  ASSERT_EQ(::pwrite(fd, line.constData(), static_cast<size_t>(line.size()), 0), line.size());
  QByteArray header(24, '\0');
  ASSERT_EQ(::pread(fd, header.data(), 24, line.size() + 1), 24);
  ::close(fd);
  EXPECT_EQ(sink.written, plan.containerBytes());
  EXPECT_EQ(header.toHex(), QByteArray("51524d4544494133ffffffff" "00000001" "0000000100300005"));

  const DecodeResult checked = checkBackupArchive(archive, std::nullopt);
  ASSERT_TRUE(std::holds_alternative<DecodedArchive>(checked)) << std::get<BackupProblem>(checked).code().toStdString();
  const DecodedArchive& decoded = std::get<DecodedArchive>(checked);
  EXPECT_EQ(decoded.manifest.payloadBytes, plan.containerBytes());
  ASSERT_EQ(decoded.media.size(), 1u);
  EXPECT_EQ(decoded.media[0].second, image);
}

}  // namespace
}  // namespace orvanta
