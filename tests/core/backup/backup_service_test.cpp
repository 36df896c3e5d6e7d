/*
 * Runs backup creation, its audit rows, pruning, the operation lock, the stored settings and the
 * scheduler against files in a temporary data folder. The shared fixture opens a database there
 * and wires a service to one lock, one fake clock and in-memory preferences; the scheduler tests
 * build on that fixture and drive the same service. Written archives are taken apart by test
 * helpers instead of the service's own reader, so a mistake shared by writer and reader would
 * still show. The work is asynchronous: tests await the returned futures, and teardown waits for
 * the lock before it closes the database.
 */
#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_preferences.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/backup/archive_fixture.h"
#include "core/utils/ordered_json.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/fake_platform_channels.h"
#include "support/log_capture.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;

// Reports a freshly written archive as failed without looking at it or calling the integrity
// callback. With it a test reaches the clean-up path after a failed check although the data itself
// is sound.
class FailingValidator : public RestoreCandidateValidator {
 public:
  using RestoreCandidateValidator::RestoreCandidateValidator;
  std::optional<BackupProblem> verifyWrittenArchive(const QString&, const std::function<std::optional<BackupProblem>()>&) const override {
    return BackupProblem::integrityFailed;
  }
};

struct FileCheck {
  QString integrity;
  int64_t foreignKeyRows = 0;
  int64_t userVersion = 0;
};

FileCheck checkDatabaseFile(const QString& path) {
  SqliteConnection connection(path, true);
  // integrity_check answers with the single row "ok" when it finds nothing, so the first cell is
  // enough. foreign_key_check returns one row per violation and none on success, so its rows are
  // counted and 0 is the good result.
  return {connection.select("PRAGMA integrity_check").front().at(0).toText(),
          static_cast<int64_t>(connection.select("PRAGMA foreign_key_check").size()),
          connection.select("PRAGMA user_version").front().at(0).toInt()};
}

// Members are built in the order they are declared: layout_ takes its path from folder_, so
// folder_ has to stay above it. The services from makeService share lock_, so waiting on that one
// lock also covers a second service made inside a test.
class BackupServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    preferences_ = std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>());
    database_ = folder_.openDatabase();
    // A first call on the worker, its value thrown away, so that the database has already answered
    // once when a test begins.
    testing::onWorker(*database_, [](AppDatabase& db) { (void)db.userVersion(); });
    service_ = makeService(std::make_shared<RestoreCandidateValidator>(layout_));
  }
  void TearDown() override {
    // An operation still queued or running may be using the database, so the lock has to be idle
    // before the close.
    lock_->waitForIdle();
    database_->close();
  }

  // Only the validator varies; database, lock, preferences and clock are the fixture's own. A test
  // can thus swap in a failing check and keep everything else equal.
  std::shared_ptr<BackupService> makeService(std::shared_ptr<RestoreCandidateValidator> validator) {
    return std::make_shared<BackupService>(database_, layout_, lock_, preferences_, std::move(validator), clock_);
  }

  QString backups() const { return layout_.defaultBackupDirectory(); }

  // Stores the bytes under the name imageName derives from them and returns that name without its
  // folder. An image whose name does not fit its content is left out of a backup, so a freely
  // chosen name would not do here.
  QString putImage(const QString& folder, const QByteArray& bytes) {
    QDir().mkpath(folder);
    const QString name = QString::fromStdString(testing::imageName(bytes));
    testing::writeBytes(QDir(folder).filePath(name), bytes);
    return name;
  }

  // Counts on the database's worker, so database_ must be open. Await the operation first, or its
  // row may not be there yet.
  int64_t auditRows(const QString& action) {
    return testing::onWorker(*database_, [action](AppDatabase& db) {
      return db.select("SELECT COUNT(*) FROM audit_logs WHERE action = ?", {action}).front().at(0).toInt();
    });
  }

  testing::TempDataFolder folder_;
  RestoreLayout layout_{folder_.path()};
  std::shared_ptr<BackupOperationLock> lock_ = std::make_shared<BackupOperationLock>();
  std::shared_ptr<test::FakeClock> clock_ = std::make_shared<test::FakeClock>();
  std::shared_ptr<PreferencesStore> preferences_;
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<BackupService> service_;
};

TEST_F(BackupServiceTest, LiveBackupWritesAnArchiveThatAnIndependentReaderAccepts) {
  // These three values are judged by the manifest's preferences further down: the integer 0 must
  // come out as 0.0, the name must be kept as it is, and the secret key must be absent.
  preferences_->setInt(QStringLiteral("taxRate"), 0);
  preferences_->setString(QStringLiteral("cafeName"), QStringLiteral("صالة النخبة"));
  preferences_->setString(QStringLiteral("secret.token"), QStringLiteral("never in an archive"));
  const QString product = putImage(layout_.productImagesDirectory(), QByteArray("product image bytes"));
  const QString resource = putImage(layout_.resourceImagesDirectory(), QByteArray("resource image bytes"));
  // A well-formed name of 64 characters that is not the hash of the bytes. The backup has to skip
  // this file, which is why the container is expected to hold two images and not three.
  testing::writeBytes(QDir(layout_.productImagesDirectory()).filePath(QString(64, QLatin1Char('e')) + QStringLiteral(".png")),
                      QByteArray("name is not the hash of this"));
  // A product will point to this path although no such file exists. The backup must still succeed,
  // with a warning and the path listed as missing in the manifest.
  const QString absent = QStringLiteral("media/product_images/") + QString(64, QLatin1Char('d')) + QStringLiteral(".jpg");
  testing::onWorker(*database_, [&](AppDatabase& db) {
    // An existing category is used because the copy's foreign key check must later find no
    // violation.
    const QString category = db.select("SELECT id FROM categories LIMIT 1").front().at(0).toText();
    for (const QString& image : {QStringLiteral("media/product_images/") + product, absent}) {
      // The last ten characters of the image path double as the product's id; for the absent image
      // that is "dddddd.jpg".
      db.execute("INSERT INTO products (id, name, category_id, price, cost_price, image_url, created_at, updated_at) "
                 "VALUES (?, ?, ?, 100, 50, ?, '2026-03-14T10:00:00.000 +02:00', '2026-03-14T10:00:00.000 +02:00')",
                 {image.right(10), QStringLiteral("منتج"), category, image});
    }
  });

  const DateTime now = DateTime::local(2026, 3, 14, 10, 30, 5);
  const BackupResult result = await(service_->createBackup(backups(), now));
  // Has to stop the test on failure, because result.file is dereferenced right after it.
  ASSERT_TRUE(result.succeeded) << result.errorCode.value_or(QString()).toStdString();
  EXPECT_EQ(QFileInfo(*result.file).fileName(), QStringLiteral("orvanta-backup-20260314-103005.qorb"));
  ASSERT_EQ(result.warnings.size(), 1u);
  EXPECT_EQ(result.warnings.front().code(), QStringLiteral("MEDIA_MISSING"));
  EXPECT_EQ(result.message, BackupProblem::mediaMissing.message());

  const auto archive = testing::splitArchive(testing::readBytes(*result.file));
  // The keys are collected in file order and compared as a list, so a manifest field that is
  // moved, added or dropped fails the test, not just a wrong value.
  std::vector<std::string> keys;
  for (const auto& item : archive.manifest.items()) keys.push_back(item.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"formatVersion", "appVersion", "schemaVersion", "createdAt", "payloadSha256",
                                            "payloadBytes", "rowCounts", "kind", "preferences", "mediaCount", "mediaBytes",
                                            "mediaEntries", "missingMedia", "missingMediaCount", "manifestSha256"}));
  // The written header is covered whole: the independent reader's own seal of it is the same.
  EXPECT_EQ(testing::manifestLine(archive.manifest), testing::readBytes(*result.file).split('\n').front());
  EXPECT_EQ(archive.manifest["formatVersion"], 3);
  EXPECT_EQ(archive.manifest["schemaVersion"], 30);
  // The local time is written without an offset but with milliseconds: 10:30:05 becomes
  // 10:30:05.000.
  EXPECT_EQ(archive.manifest["createdAt"], "2026-03-14T10:30:05.000");
  EXPECT_EQ(archive.manifest["kind"], "manual");
  EXPECT_EQ(archive.manifest["payloadBytes"].get<int64_t>(), archive.payload.size());
  EXPECT_EQ(archive.manifest["payloadSha256"].get<std::string>(), testing::sha256Hex(archive.payload).toStdString());
  EXPECT_EQ(archive.manifest["preferences"].dump(), R"({"taxRate":0.0,"cafeName":"صالة النخبة"})");
  EXPECT_EQ(archive.manifest["missingMedia"], testing::Json::array({absent.toStdString()}));
  EXPECT_EQ(archive.manifest["missingMediaCount"], 1);

  const auto container = testing::splitContainer(archive.payload);
  ASSERT_TRUE(container.wellFormed);
  ASSERT_EQ(container.images.size(), 2u);
  // A product image goes by its bare name, a resource image carries its folder as a prefix, and
  // the product image comes first. The manifest's mediaEntries use the same names at the same
  // positions.
  EXPECT_EQ(container.images[0].first, product.toStdString());
  EXPECT_EQ(container.images[1].first, "resource_images/" + resource.toStdString());
  EXPECT_EQ(container.images[1].second, QByteArray("resource image bytes"));
  EXPECT_EQ(archive.manifest["mediaEntries"][1]["name"], container.images[1].first);

  // SQLite opens files, so the database part of the payload is written out before it can be
  // checked and counted.
  const QString extracted = folder_.file(QStringLiteral("extracted.db"));
  testing::writeBytes(extracted, container.database);
  const FileCheck check = checkDatabaseFile(extracted);
  EXPECT_EQ(check.integrity, QStringLiteral("ok"));
  EXPECT_EQ(check.foreignKeyRows, 0);
  EXPECT_EQ(check.userVersion, 30);
  SqliteConnection copy(extracted, true);
  // The counts are compared with the extracted copy and not with the live database, which may have
  // gained rows since the copy was taken.
  for (const auto& [table, count] : archive.manifest["rowCounts"].items()) {
    EXPECT_EQ(copy.select("SELECT COUNT(*) FROM \"" + table + "\"").front().at(0).toInt(), count.get<int64_t>()) << table;
  }
  EXPECT_EQ(archive.manifest["rowCounts"]["products"], 2);

  // Nothing else is left behind: no temporary file, no scratch or verify folder.
  EXPECT_EQ(QDir(backups()).entryList(QDir::Files | QDir::Hidden).size(), 1);
  // Hidden entries and folders are listed too, so a leftover of either kind would show. A folder
  // that does not exist also gives an empty list, so this holds whether the restore folder was
  // emptied or removed.
  EXPECT_TRUE(QDir(layout_.restoreDirectory()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
  EXPECT_EQ(auditRows(QStringLiteral("backupCreated")), 1);
}

TEST_F(BackupServiceTest, BackupsOfTheSameSecondGetTheNextFreeName) {
  const DateTime now = DateTime::local(2026, 3, 14, 10, 30, 5);
  const BackupResult first = await(service_->createBackup(backups(), now));
  // A scheduled backup shares the name pattern of a manual one, so both want the same name. The
  // first free suffix is "-2"; the plain name counts as number one.
  const BackupResult second = await(service_->createBackup(backups(), now, BackupKind::scheduled));
  EXPECT_EQ(QFileInfo(*first.file).fileName(), QStringLiteral("orvanta-backup-20260314-103005.qorb"));
  EXPECT_EQ(QFileInfo(*second.file).fileName(), QStringLiteral("orvanta-backup-20260314-103005-2.qorb"));
  // Month, day and time parts are padded but the year is not: year 999 gives 9990102, seven digits
  // instead of eight.
  EXPECT_EQ(BackupService::fileNameFor(DateTime::local(999, 1, 2, 3, 4, 5), BackupKind::preRestore),
            QStringLiteral("orvanta-pre-restore-9990102-030405.qorb"));
}

TEST_F(BackupServiceTest, PendingRestoreRefusesTheBackupAndWritesNothing) {
  QDir().mkpath(layout_.restoreDirectory());
  // A single file ending in .ready.json in the restore folder is enough to make a restore count as
  // pending.
  testing::writeBytes(QDir(layout_.restoreDirectory()).filePath(QStringLiteral("x.ready.json")), "{}");
  const BackupResult result = await(service_->createBackup(backups(), DateTime::local(2026, 3, 14)));
  EXPECT_FALSE(result.succeeded);
  EXPECT_EQ(result.errorCode, QStringLiteral("RESTORE_PENDING"));
  // Not even the destination folder may appear, so the refusal has to come before it is created.
  // The failure is still recorded in the audit table.
  EXPECT_FALSE(QDir(backups()).exists());
  EXPECT_EQ(auditRows(QStringLiteral("backupFailed")), 1);
}

TEST_F(BackupServiceTest, AFailedCheckLeavesNeitherTemporaryFileNorArchive) {
  auto service = makeService(std::make_shared<FailingValidator>(layout_));
  // The archive is written in full and then rejected by the validator, so the service has
  // something to remove.
  const BackupResult result = await(service->createBackup(backups(), DateTime::local(2026, 3, 14)));
  EXPECT_EQ(result.errorCode, QStringLiteral("INTEGRITY_FAILED"));
  EXPECT_TRUE(QDir(backups()).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_EQ(auditRows(QStringLiteral("backupCreated")), 0);
  EXPECT_EQ(auditRows(QStringLiteral("backupFailed")), 1);
}

// The check of a just-written archive: a decoding problem comes first and leaves the source's
// integrity check unasked; a sound archive answers what that check answers.
TEST_F(BackupServiceTest, TheWrittenArchiveCheckDecodesBeforeItAsksForTheSourceIntegrity) {
  const BackupResult written = await(service_->createBackup(backups(), DateTime::local(2024, 5, 1, 10)));
  ASSERT_TRUE(written.succeeded);
  const RestoreCandidateValidator validator(layout_);
  int asked = 0;
  // Wraps a fixed answer in a callback that counts its calls through the shared counter, so the
  // test can tell whether the validator asked at all. No value stands for "no problem".
  const auto answering = [&asked](std::optional<BackupProblem> answer) {
    return [&asked, answer] {
      ++asked;
      return answer;
    };
  };
  EXPECT_EQ(validator.verifyWrittenArchive(*written.file, answering(std::nullopt)), std::nullopt);
  EXPECT_EQ(validator.verifyWrittenArchive(*written.file, answering(BackupProblem::integrityFailed)),
            BackupProblem::integrityFailed);
  EXPECT_EQ(asked, 2);

  QByteArray bytes = testing::readBytes(*written.file);
  // Flips one bit of the last byte. The length stays the same, so the damage can only show through
  // the checksum, not through the size.
  bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 0x01);
  const QString damaged = QDir(folder_.path()).filePath(QStringLiteral("damaged.qorb"));
  testing::writeBytes(damaged, bytes);
  EXPECT_EQ(validator.verifyWrittenArchive(damaged, answering(std::nullopt)), BackupProblem::checksumMismatch);
  EXPECT_EQ(asked, 2);
}

TEST_F(BackupServiceTest, PreRestoreBackupOfAClosedFileCarriesItsOwnAuditRow) {
  // The service built below has no database and reads the file directly, so the live connection is
  // closed first.
  database_->close();
  auto offline = std::make_shared<BackupService>(nullptr, layout_, lock_, preferences_,
                                                 std::make_shared<RestoreCandidateValidator>(layout_), clock_);
  // No time is given here, so the stamp in the name has to come from the fake clock, which stands
  // at 10:00:00 on 14 March 2026.
  const BackupResult result = await(offline->createBackupFromFile(std::nullopt, layout_.databaseFile(), backups()));
  ASSERT_TRUE(result.succeeded) << result.errorCode.value_or(QString()).toStdString();
  EXPECT_TRUE(QFileInfo(*result.file).fileName().startsWith(QStringLiteral("orvanta-pre-restore-20260314-100000")));
  EXPECT_EQ(result.manifest->kind, BackupKind::preRestore);
  const auto container = testing::splitContainer(testing::splitArchive(testing::readBytes(*result.file)).payload);
  const QString extracted = folder_.file(QStringLiteral("extracted.db"));
  testing::writeBytes(extracted, container.database);
  SqliteConnection copy(extracted, true);
  // The row is looked up in the database inside the archive: a service without a database has no
  // live table to write to, so the recovery point carries its own record.
  EXPECT_EQ(copy.select("SELECT entity_id FROM audit_logs WHERE action = 'preRestoreBackupCreated'").front().at(0).toText(),
            QStringLiteral("velmora.db"));
  // An ordinary backup needs the database. Without one the answer is a failed result with a code,
  // not an exception.
  EXPECT_EQ(await(offline->createBackup(backups(), DateTime::local(2026, 3, 14))).errorCode, QStringLiteral("BACKUP_FAILED"));
  // Opened again because the first database was closed at the top of the test and TearDown closes
  // whatever database_ holds.
  database_ = folder_.openDatabase();
}

// A restore may bring another users table, so a row names its user only when the database it
// goes into holds that user; a write that fails is logged and never reaches the caller.
TEST_F(BackupServiceTest, AuditRowsNameOnlyKnownUsersAndNeverFailTheirCaller) {
  const QString manager = testing::seedUser(*database_, {.username = QStringLiteral("manager")});
  const BackupAudit audit(database_, clock_);
  audit.record(AuditAction::backupFailed, OrderedJson{{"code", "X"}}, QStringLiteral("known"), manager);
  // The user is not in the users table, yet the row itself must not be lost: it is written with a
  // null user_id.
  audit.record(AuditAction::backupFailed, OrderedJson{{"code", "Y"}}, QStringLiteral("ghost"), QStringLiteral("no-such-user"));
  audit.record(AuditAction::backupFailed, OrderedJson{{"code", "Z"}}, QStringLiteral("empty"), QString());
  const auto rows = testing::onWorker(*database_, [](AppDatabase& db) {
    // Sorting by rowid returns the rows in the order of the record calls, which the indexes below
    // rely on.
    return db.select("SELECT entity_id, user_id, entity_type, new_value, old_value FROM audit_logs "
                     "WHERE action = 'backupFailed' ORDER BY rowid");
  });
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].at(1).toText(), manager);
  EXPECT_EQ(rows[0].at(2).toText(), QStringLiteral("backup"));
  EXPECT_EQ(rows[0].at(3).toText(), QStringLiteral("{\"code\":\"X\"}"));
  EXPECT_TRUE(rows[0].at(4).isNull());
  EXPECT_TRUE(rows[1].at(1).isNull());
  EXPECT_TRUE(rows[2].at(1).isNull());

  testing::LogCapture logs;
  testing::onWorker(*database_, [](AppDatabase& db) {
    // Makes every insert into audit_logs abort while the trigger exists. Being temporary, it
    // belongs to this one connection and is not stored in the database file, so it also has to be
    // dropped through the worker.
    db.execute("CREATE TEMP TRIGGER refuse_audit BEFORE INSERT ON audit_logs BEGIN SELECT RAISE(ABORT, 'refused'); END");
  });
  EXPECT_NO_THROW(audit.record(AuditAction::backupCreated, OrderedJson{{"kind", "manual"}}));
  testing::onWorker(*database_, [](AppDatabase& db) { db.execute("DROP TRIGGER temp.refuse_audit"); });
  EXPECT_EQ(auditRows(QStringLiteral("backupCreated")), 0);
  EXPECT_TRUE(logs.messages(900).contains(QStringLiteral("Backup audit write skipped (backupCreated)")));

  // The start-up instance has no database: nothing is written and nothing is raised.
  EXPECT_NO_THROW(BackupAudit(nullptr, clock_).record(AuditAction::backupFailed, OrderedJson{{"code", "X"}}));
  // Still the three rows from the start of the test.
  EXPECT_EQ(auditRows(QStringLiteral("backupFailed")), 3);
}

TEST_F(BackupServiceTest, TheRecoveryPointsAuditRowGoesIntoTheClosedFileOrLeavesItUntouched) {
  const BackupAudit offline(nullptr, clock_);
  const QString copy = folder_.file(QStringLiteral("copy.db"));
  {
    // The inner block closes this connection before recordInFile opens the same file. The schema
    // holds just the two tables the call needs: users to look the user up, audit_logs to take the
    // row.
    SqliteConnection file(copy);
    file.executeScript(
        "CREATE TABLE users(id TEXT PRIMARY KEY); INSERT INTO users VALUES ('u1');"
        "CREATE TABLE audit_logs(id TEXT PRIMARY KEY, user_id TEXT, action TEXT, entity_type TEXT, entity_id TEXT,"
        " old_value TEXT, new_value TEXT, created_at TEXT);");
  }
  offline.recordInFile(copy, QStringLiteral("velmora.db"), QStringLiteral("u1"));
  // This id is missing from the file's own users table, so the second row is expected with a null
  // user_id.
  offline.recordInFile(copy, QStringLiteral("velmora.db"), QStringLiteral("not-in-this-file"));
  {
    SqliteConnection file(copy, true);
    const auto rows = file.select("SELECT user_id, action, entity_type, entity_id, new_value FROM audit_logs ORDER BY rowid");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].at(0).toText(), QStringLiteral("u1"));
    EXPECT_EQ(rows[0].at(1).toText(), QStringLiteral("preRestoreBackupCreated"));
    EXPECT_EQ(rows[0].at(2).toText(), QStringLiteral("backup"));
    EXPECT_EQ(rows[0].at(3).toText(), QStringLiteral("velmora.db"));
    EXPECT_TRUE(rows[0].at(4).isNull());
    EXPECT_TRUE(rows[1].at(0).isNull());
  }

  // Without an audit_logs table the insert has to fail. Comparing the file's hash before and after
  // shows that the attempt did not change a single byte.
  const QString bare = folder_.file(QStringLiteral("bare.db"));
  { SqliteConnection(bare).executeScript("CREATE TABLE users(id TEXT PRIMARY KEY);"); }
  const QString before = sha256OfFile(bare);
  testing::LogCapture logs;
  EXPECT_NO_THROW(offline.recordInFile(bare, QStringLiteral("velmora.db"), std::nullopt));
  EXPECT_EQ(sha256OfFile(bare), before);
  EXPECT_TRUE(logs.messages(900).contains(QStringLiteral("File audit write skipped (preRestoreBackupCreated)")));
}

TEST(BackupRetentionTest, KeepsTheNewestOfEachClassAndNeverTheJustWrittenOne) {
  testing::TempDataFolder folder;
  const RestoreLayout layout(folder.path());
  const QString backups = layout.defaultBackupDirectory();
  QDir().mkpath(backups);
  QDir().mkpath(layout.restoreDirectory());
  const auto touch = [](const QString& dir, const QString& name) { testing::writeBytes(QDir(dir).filePath(name), "x"); };
  // The day is padded to two digits, so 1 becomes 01 and the names sort by date: sixteen normal
  // archives from 1 to 16 March, then seven from before a restore.
  for (int i = 1; i <= 16; ++i) touch(backups, QStringLiteral("orvanta-backup-202603%1-100000.qorb").arg(i, 2, 10, QLatin1Char('0')));
  for (int i = 1; i <= 7; ++i) touch(backups, QStringLiteral("orvanta-pre-restore-202603%1-100000.qorb").arg(i, 2, 10, QLatin1Char('0')));
  for (int i = 1; i <= 3; ++i) {
    touch(layout.restoreDirectory(), QStringLiteral("aside-2026030%1-100000.db").arg(i));
    touch(layout.restoreDirectory(), QStringLiteral("failed-2026030%1-100000.db").arg(i));
  }
  // Near misses: the beginnings match but the endings do not, so these two must be neither counted
  // nor deleted.
  touch(backups, QStringLiteral("orvanta-backup-notes.txt"));
  touch(layout.restoreDirectory(), QStringLiteral("aside-20260301-100000.db.bak"));

  // The 14 applies to normal archives alone: 16 lose 2. The other classes have limits of their
  // own: of 7 pre-restore archives 5 stay, and of 3 aside and 3 failed files 2 each stay, which
  // removes 2 + 1 + 1 more.
  EXPECT_EQ(BackupService::pruneBackupArtifacts(backups, layout, 14), 2 + 2 + 1 + 1);
  // A negative count switches pruning off. Were it raised to 1, as 0 is below, 13 of the 14
  // remaining normal archives would go.
  EXPECT_EQ(BackupService::pruneBackupArtifacts(backups, layout, -1), 0);
  // The border of the 14 kept: 2 March is the newest one deleted and 3 March the oldest one left.
  EXPECT_FALSE(QFileInfo::exists(QDir(backups).filePath(QStringLiteral("orvanta-backup-20260302-100000.qorb"))));
  EXPECT_TRUE(QFileInfo::exists(QDir(backups).filePath(QStringLiteral("orvanta-backup-20260303-100000.qorb"))));
  EXPECT_TRUE(QFileInfo::exists(QDir(backups).filePath(QStringLiteral("orvanta-backup-notes.txt"))));
  EXPECT_TRUE(QFileInfo::exists(QDir(layout.restoreDirectory()).filePath(QStringLiteral("aside-20260301-100000.db.bak"))));

  // "-2" is newer than the plain name of the same second; a keep count of 0 still keeps one,
  // and the archive just written survives even when it sorts oldest (its clock was set back).
  touch(backups, QStringLiteral("orvanta-backup-20260316-100000-2.qorb"));
  const QString justWritten = QDir(backups).filePath(QStringLiteral("orvanta-backup-20200101-000000.qorb"));
  touch(backups, QFileInfo(justWritten).fileName());
  // There are 16 normal archives again, the 14 left over and the two just added. One is kept as
  // the newest and one as just written, so 14 go; the other classes are already at their limits.
  EXPECT_EQ(BackupService::pruneBackupArtifacts(backups, layout, 0, justWritten), 14);
  QStringList left = QDir(backups).entryList({QStringLiteral("orvanta-backup-*.qorb")}, QDir::Files, QDir::Name);
  EXPECT_EQ(left, (QStringList{QStringLiteral("orvanta-backup-20200101-000000.qorb"),
                               QStringLiteral("orvanta-backup-20260316-100000-2.qorb")}));
}

// An archive renamed by hand has no stamp: it sorts by its modification time, below every stamped one.
TEST(BackupRetentionTest, UnstampedArchivesSortByTheirModificationTimeBelowEveryStampedOne) {
  testing::TempDataFolder folder;
  const RestoreLayout layout(folder.path());
  const QString backups = layout.defaultBackupDirectory();
  QDir().mkpath(backups);
  const auto put = [&](const QString& name, const QDateTime& modified) {
    const QString path = QDir(backups).filePath(name);
    testing::writeBytes(path, "x");
    QFile file(path);
    // A failed ASSERT returns from the function it stands in, so here it ends only this lambda,
    // which must therefore return nothing.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
  };
  const QDateTime now = QDateTime::currentDateTime();
  // Its stamp and its modification time are both the oldest of the three. If modification time
  // alone decided, this would be the archive to go.
  put(QStringLiteral("orvanta-backup-20200101-000000.qorb"), now.addYears(-6));
  put(QStringLiteral("orvanta-backup-before-the-move.qorb"), now.addDays(-2));
  put(QStringLiteral("orvanta-backup-copy.qorb"), now);
  // Two may stay. The stamped archive ranks first, then the unstamped one modified just now, so
  // the one modified two days ago is deleted.
  EXPECT_EQ(BackupService::pruneBackupArtifacts(backups, layout, 2), 1);
  EXPECT_EQ(QDir(backups).entryList({QStringLiteral("*.qorb")}, QDir::Files, QDir::Name),
            (QStringList{QStringLiteral("orvanta-backup-20200101-000000.qorb"), QStringLiteral("orvanta-backup-copy.qorb")}));
}

TEST(BackupOperationLockTest, RunsOperationsInOrderEvenWhenOneThrows) {
  BackupOperationLock lock;
  std::vector<int> order;
  std::mutex mutex;
  // The operations run away from the test's thread, so the shared list is guarded by a mutex.
  const auto note = [&](int n) {
    std::lock_guard guard(mutex);
    order.push_back(n);
  };
  // Holds the first operation back until the other two are queued. Otherwise it could finish
  // before they exist, and the order would prove nothing about the queue.
  QSemaphore queued;
  auto first = lock.run([&] {
    (void)queued.tryAcquire(1, 30000);  // the other two are queued behind it by then
    note(1);
    throw std::runtime_error("first fails");
  });
  auto second = lock.run([&] { note(2); return 2; });
  auto third = lock.run([&] { note(3); });
  queued.release();
  // Waiting on the future rethrows what the operation threw. The exception must stay with that one
  // caller: the second operation still answers 2 and the third still runs.
  EXPECT_THROW(first.waitForFinished(), std::runtime_error);
  EXPECT_EQ(second.result(), 2);
  third.waitForFinished();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(BackupPreferencesTest, RecordsAndReadsTheBackupSettings) {
  auto store = std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>());
  BackupPreferences preferences(store);
  const DateTime now = DateTime::local(2026, 3, 14, 10);
  // Nothing has been stored yet, so these are the defaults: no recorded backup counts as stale, 14
  // archives are kept and automatic backups are on.
  EXPECT_TRUE(preferences.isStale(now));
  EXPECT_EQ(preferences.retentionCount(), 14);
  EXPECT_TRUE(preferences.autoBackupEnabled());
  // Long messages are cut before they are stored: of 800 characters 500 remain.
  preferences.recordFailure(now, QString(800, QLatin1Char('x')));
  EXPECT_EQ(preferences.lastFailureMessage()->size(), 500);
  // 172,800 s are 48 h. A backup of exactly that age is not stale yet, and one microsecond more
  // makes it so. Recording a success also clears the earlier failure.
  preferences.recordBackup(now.addSeconds(-172'800), QStringLiteral("/b/a.qorb"));
  EXPECT_FALSE(preferences.lastFailureAt());
  EXPECT_FALSE(preferences.lastFailureMessage());
  EXPECT_FALSE(preferences.isStale(now));
  EXPECT_TRUE(preferences.isStale(now.addMicroseconds(1)));
  // A stored time that cannot be parsed reads as no backup at all and raises nothing.
  store->setString(QStringLiteral("backup.lastBackupAt"), QStringLiteral("garbage"));
  EXPECT_FALSE(preferences.lastBackupAt());
  // A stored 0 is read as 1, the same floor that pruning applies.
  store->setInt(QStringLiteral("backup.retentionCount"), 0);
  EXPECT_EQ(preferences.retentionCount(), 1);
}

// Adds a scheduler on top of the fixture's service. makeScheduler builds the backup settings from
// whatever preferences_ holds at that moment, so a test that replaces preferences_ must do so
// before the call.
class BackupSchedulerTest : public BackupServiceTest {
 protected:
  std::unique_ptr<BackupScheduler> makeScheduler(BackupSuccessCallback callback = {}) {
    backupPreferences_ = std::make_shared<BackupPreferences>(preferences_);
    return std::make_unique<BackupScheduler>(service_, backupPreferences_, layout_, clock_, std::move(callback),
                                             BackupScheduler::Timings{std::chrono::milliseconds(20), std::chrono::milliseconds(60'000)});
  }
  // Looks only into the default folder, so an archive written to a chosen folder does not count.
  int archives() const { return static_cast<int>(QDir(backups()).entryList({QStringLiteral("*.qorb")}, QDir::Files).size()); }
  std::shared_ptr<BackupPreferences> backupPreferences_;
};

TEST_F(BackupSchedulerTest, FirstCheckWritesABackupWhenNoneIsRecorded) {
  int calls = 0;
  // The hook hands back a future that has already failed, as an upload that breaks would. This
  // must cost neither the local archive nor its record.
  auto scheduler = makeScheduler([&](const BackupResult&) {
    ++calls;
    return QtFuture::makeExceptionalFuture<void>(std::make_exception_ptr(std::runtime_error("cloud down")));
  });
  testing::LogCapture logs;
  scheduler->start();
  // A second start must not set up a second check: one call and one archive are expected below.
  scheduler->start();
  // start returns nothing to await. qWaitFor keeps the event loop running meanwhile, which timers
  // need in order to fire.
  EXPECT_TRUE(QTest::qWaitFor([&] { return calls > 0; }, 30000));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(archives(), 1);
  EXPECT_TRUE(backupPreferences_->lastBackupAt());
  EXPECT_TRUE(QTest::qWaitFor([&] { return logs.messages(Logger::kWarning).contains(QStringLiteral("Cloud backup hook failed; local backup is safe")); }, 5000));
  scheduler->stop();
  EXPECT_FALSE(scheduler->isStarted());
}

TEST_F(BackupSchedulerTest, DecidesWhetherABackupIsDue) {
  auto scheduler = makeScheduler();
  const DateTime now = DateTime::fromQDateTime(clock_->now()).toLocal();
  struct Case {
    const char* name;
    std::optional<int64_t> lastSecondsAgo;
    bool due;
  };
  // 86,340 s is one minute short of a day, so nothing is due. A negative value puts the last
  // backup an hour into the future; this counts as due, or a clock set back would hold backups up
  // until it had caught up.
  const std::vector<Case> cases = {
      {"23 h 59 min ago", 86'340, false},
      {"exactly 24 h ago", 86'400, true},
      {"in the future", -3'600, true},
  };
  for (const Case& c : cases) {
    // Replaces the record that the scheduler may have left in the row before, so the rows do not
    // influence each other.
    backupPreferences_->recordBackup(now.addSeconds(-*c.lastSecondsAgo), QStringLiteral("/x"));
    EXPECT_EQ(await(scheduler->runIfDue()), c.due) << c.name;
    clock_->advanceSeconds(1);
  }

  // With no recorded backup a check would be due, so the refusal that follows can only come from
  // the switch.
  preferences_->remove(QStringLiteral("backup.lastBackupAt"));
  preferences_->setBool(QStringLiteral("enableAutoBackup"), false);
  EXPECT_FALSE(await(scheduler->runIfDue()));
  preferences_->setBool(QStringLiteral("enableAutoBackup"), true);
  QDir().mkpath(layout_.restoreDirectory());
  // The marker file alone blocks the check, although automatic backups are on again and nothing is
  // recorded.
  testing::writeBytes(layout_.markerFile(), "{}");
  EXPECT_FALSE(await(scheduler->runIfDue()));
  // A skipped check is neither success nor failure and must leave no trace of either kind.
  EXPECT_FALSE(backupPreferences_->lastBackupAt());
  EXPECT_FALSE(backupPreferences_->lastFailureAt());
}

TEST_F(BackupSchedulerTest, AFailedBackupIsRecordedAsAFailure) {
  auto failing = makeService(std::make_shared<FailingValidator>(layout_));
  backupPreferences_ = std::make_shared<BackupPreferences>(preferences_);
  BackupScheduler scheduler(failing, backupPreferences_, layout_, clock_, {});
  // False is the answer for a failed backup as well as for one that is not due; the recorded
  // failure tells the two apart.
  EXPECT_FALSE(await(scheduler.runIfDue()));
  EXPECT_EQ(backupPreferences_->lastFailureMessage(), BackupProblem::integrityFailed.message());
  EXPECT_FALSE(backupPreferences_->lastBackupAt());
}

// A check that starts while the scheduler's own backup runs writes nothing; the backup that ran
// keeps only as many normal archives as the stored retention count.
TEST_F(BackupSchedulerTest, AnOverlappingCheckWritesNothingAndRetentionKeepsTheStoredCount) {
  QDir().mkpath(backups());
  for (int day = 1; day <= 3; ++day) {
    testing::writeBytes(QDir(backups()).filePath(QStringLiteral("orvanta-backup-2020010%1-000000.qorb").arg(day)), "x");
  }
  preferences_->setInt(QStringLiteral("backup.retentionCount"), 2);
  auto scheduler = makeScheduler();
  // Deliberately not awaited yet, so the next check meets a backup that is still under way and
  // answers false.
  const QFuture<bool> first = scheduler->runIfDue();
  EXPECT_FALSE(await(scheduler->runIfDue()));
  EXPECT_TRUE(await(first));
  // Three old archives and the new one make four; with a stored count of 2 the new one and that of
  // 3 January remain.
  EXPECT_EQ(archives(), 2);
  EXPECT_TRUE(QFileInfo::exists(QDir(backups()).filePath(QStringLiteral("orvanta-backup-20200103-000000.qorb"))));
  EXPECT_TRUE(QFileInfo::exists(*backupPreferences_->lastBackupPath()));
  EXPECT_FALSE(await(scheduler->runIfDue()));  // just written: not due again
}

TEST_F(BackupSchedulerTest, WritesToTheChosenFolderAndLogsEachWarning) {
  const QString chosen = folder_.file(QStringLiteral("chosen"));
  preferences_->setString(QStringLiteral("backup.directory"), chosen);
  // The product refers to an image that does not exist, so the backup succeeds but carries a
  // warning for the log.
  testing::onWorker(*database_, [](AppDatabase& db) {
    const QString category = db.select("SELECT id FROM categories LIMIT 1").front().at(0).toText();
    db.execute("INSERT INTO products (id, name, category_id, price, cost_price, image_url, created_at, updated_at) "
               "VALUES ('p1', ?, ?, 100, 50, ?, '2026-03-14T10:00:00.000 +02:00', '2026-03-14T10:00:00.000 +02:00')",
               {QStringLiteral("منتج"), category, QStringLiteral("media/product_images/") + QString(64, QLatin1Char('d')) + QStringLiteral(".jpg")});
  });
  auto scheduler = makeScheduler();
  testing::LogCapture logs;
  EXPECT_TRUE(await(scheduler->runIfDue()));
  // The record must name the archive in the chosen folder, and the default folder must have stayed
  // without one.
  EXPECT_EQ(QFileInfo(*backupPreferences_->lastBackupPath()).absolutePath(), QFileInfo(chosen).absoluteFilePath());
  EXPECT_EQ(archives(), 0);
  EXPECT_TRUE(logs.messages(Logger::kWarning)
                  .contains(QStringLiteral("Scheduled backup warning (MEDIA_MISSING): ") + BackupProblem::mediaMissing.message()));

  preferences_->setString(QStringLiteral("backup.directory"), QString());
  EXPECT_EQ(scheduler->resolveDestination(), backups());
}

// A store that cannot record the backup fails the check, and the next check is not shut out.
TEST_F(BackupSchedulerTest, AStoreErrorAfterTheBackupFailsTheCheckAndFreesTheNextOne) {
  // The channel is kept at hand so that saving can be made to fail and work again later. The
  // service still holds the earlier store; only the scheduler's settings use this one.
  auto channel = std::make_shared<testing::InMemoryPreferencesChannel>();
  preferences_ = std::make_shared<PreferencesStore>(channel);
  auto scheduler = makeScheduler();
  channel->failSaves = true;
  // The backup itself succeeds, and the error arises when its record is saved. It reaches the
  // caller through the future.
  EXPECT_THROW((void)await(scheduler->runIfDue()), std::runtime_error);
  EXPECT_FALSE(backupPreferences_->lastBackupAt());
  channel->failSaves = false;
  clock_->advanceSeconds(1);
  // Had the failed check left its "running" mark behind, this one would answer false.
  EXPECT_TRUE(await(scheduler->runIfDue()));
  EXPECT_TRUE(backupPreferences_->lastBackupAt());
}

TEST_F(BackupSchedulerTest, AnswersEvenWhenDestroyedWhileItsBackupRuns) {
  auto scheduler = makeScheduler([](const BackupResult&) -> QFuture<void> {
    ADD_FAILURE() << "a destroyed scheduler called its success hook";
    return QtFuture::makeReadyFuture();
  });
  const QFuture<bool> answer = scheduler->runIfDue();
  // Destroys the scheduler while the answer is still outstanding. The future must finish all the
  // same, with false, or whoever awaits it would be stuck.
  scheduler.reset();
  EXPECT_FALSE(await(answer, 10000));
  // The backup belongs to the service and its lock and outlives the scheduler, so it has to end
  // before the archive can be counted.
  lock_->waitForIdle();
  EXPECT_EQ(archives(), 1);
}

}  // namespace
}  // namespace orvanta
