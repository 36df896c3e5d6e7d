/*
 * Builds backup archives, runs them through a restore coordinator on real files in a temporary
 * folder, and checks the answer together with what is left on disk. An archive goes into review,
 * which gives either a problem with a code or a candidate staged in the restore area. The
 * candidate then goes to prepare, which writes the marker of a pending restore, or to discard,
 * which deletes its staged files. The marker store, the validator and the coordinator work on one
 * layout, so a step taken through one can be checked through another. Further tests cover
 * databases of older versions, the relaunch and the instance lock's descriptor.
 */
#include "core/backup/app_instance_lock.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_preferences.h"
#include "core/backup/backup_service.h"
#include "core/backup/database_file_ops.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_fixture.h"
#include "core/database/migrations/migration_fixtures.h"
#include "support/await_future.h"
#include "support/log_capture.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QFileInfo>
#include <QFutureWatcher>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

namespace orvanta {
namespace {

using testing::await;

using testing::restoreAreaEntries;

class RestoreCandidateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    database_ = folder_.openDatabase();
    // The version itself is dropped. The call makes the worker run a task on the database before
    // the coordinator gets hold of it.
    testing::onWorker(*database_, [](AppDatabase& db) { (void)db.userVersion(); });
    // The null QPointer means there is no scheduler here, so a refused backup in these tests comes
    // from the backup service and not from a stopped timer.
    coordinator_ = std::make_shared<RestoreCoordinator>(layout_, lock_, store_, validator_, QPointer<BackupScheduler>(), preferences_,
                                                        database_, clock_);
  }
  void TearDown() override {
    // Waits for work that still holds the operation lock before the database goes away; closing
    // first could pull it from under a running operation.
    lock_->waitForIdle();
    database_->close();
  }

  // For tests that need a candidate and are not about review itself. It throws because the fatal
  // ASSERT macros only work in functions returning void; the exception fails the test and carries
  // the problem code. The candidate is copied out, as the attempt ends with this call.
  RestoreCandidate reviewed(const QString& archive) {
    const auto attempt = await(coordinator_->review(archive, std::nullopt));
    if (attempt.problem() != nullptr) throw std::runtime_error(attempt.problem()->code().toStdString());
    return *attempt.value();
  }

  int64_t auditRows(const QString& action) {
    // The action is captured by value and bound as a parameter, since the query runs on the
    // worker. COUNT(*) gives a row even when nothing matches, so front() then yields 0.
    return testing::onWorker(*database_, [action](AppDatabase& db) {
      return db.select("SELECT COUNT(*) FROM audit_logs WHERE action = ?", {action}).front().at(0).toInt();
    });
  }

  // The order of the fields matters: layout_ reads folder_'s path, and the store and the validator
  // are built from layout_ and clock_. Moving one above what it uses would build it from an
  // unconstructed member. Destruction runs the other way, so the folder goes last.
  testing::TempDataFolder folder_;
  RestoreLayout layout_{folder_.path()};
  std::shared_ptr<test::FakeClock> clock_ = std::make_shared<test::FakeClock>();
  std::shared_ptr<BackupOperationLock> lock_ = std::make_shared<BackupOperationLock>();
  std::shared_ptr<PendingRestoreStore> store_ = std::make_shared<PendingRestoreStore>(layout_);
  std::shared_ptr<RestoreCandidateValidator> validator_ = std::make_shared<RestoreCandidateValidator>(layout_, clock_);
  std::shared_ptr<PreferencesStore> preferences_ = testing::memoryPreferences();
  std::shared_ptr<AppDatabase> database_;
  std::shared_ptr<RestoreCoordinator> coordinator_;
};

TEST_F(RestoreCandidateTest, AValidArchiveIsStagedWithItsImagesAndNothingElse) {
  // Four products and two images; the row count of 4 and the two media entries checked below
  // follow from these arguments.
  const testing::SourceArchive source(4, 2);
  std::vector<int> progress;
  auto future = coordinator_->review(source.archive(), std::nullopt);
  QFutureWatcher<RestoreAttempt<RestoreCandidate>> watcher;
  QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, [&](int value) { progress.push_back(value); });
  // The future is set after the signal is connected, so no progress value can be delivered before
  // the slot exists.
  watcher.setFuture(future);
  const auto attempt = await(future);
  // The streamed message is evaluated only when the assertion fails, so problem() is not
  // dereferenced for an attempt that succeeded.
  ASSERT_TRUE(attempt.hasValue()) << attempt.problem()->code().toStdString();
  const RestoreCandidate& candidate = *attempt.value();

  EXPECT_EQ(candidate.stagedFile, layout_.stagedFile(candidate.id));
  EXPECT_EQ(candidate.stagedSha256, sha256OfFile(candidate.stagedFile));
  EXPECT_FALSE(candidate.migrated);
  EXPECT_EQ(candidate.missingMedia, QStringList());
  const auto products = std::find_if(candidate.rowCounts.begin(), candidate.rowCounts.end(),
                                     [](const auto& c) { return c.first == QLatin1String("products"); });
  ASSERT_NE(products, candidate.rowCounts.end());
  EXPECT_EQ(products->second, 4);
  // The whole listing is compared, not just the expected names looked up: the staged database, its
  // media directory and the two images. A working file left over from the review would make the
  // lists differ.
  EXPECT_EQ(restoreAreaEntries(layout_),
            (QStringList{QStringLiteral("staged-%1.db").arg(candidate.id), QStringLiteral("staged-media-%1").arg(candidate.id),
                         QStringLiteral("staged-media-%1/").arg(candidate.id) + candidate.manifest.mediaEntries[0].name,
                         QStringLiteral("staged-media-%1/").arg(candidate.id) + candidate.manifest.mediaEntries[1].name}));
  // The progress reached the end in steps, never backwards.
  QCoreApplication::processEvents();
  // Progress arrives through the event loop, hence the processEvents call before the check.
  // Repeated values are accepted: 10, 10, 40 passes, while 40, 10 fails.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// One way to spoil an archive and the code it must be refused with. A case either changes the
// source database through prepare, or the header of a finished archive through editManifest; an
// empty editManifest leaves the archive as it was written. The name becomes part of the test's
// name, so it must be unique and hold only characters GoogleTest allows there.
struct Refusal {
  const char* name;
  std::function<void(AppDatabase&)> prepare;
  std::function<void(testing::Json&)> editManifest;  // on a rewritten archive
  const char* code;
};

// Takes WithParamInterface rather than TestWithParam because the fixture already derives from
// ::testing::Test, and a second such base would be ambiguous.
class RestoreRefusalTest : public RestoreCandidateTest, public ::testing::WithParamInterface<Refusal> {};

// Lays `table` again from its CREATE text with `edit` applied, keeping its rows, indexes and
// triggers: a table that lost or changed a rule but kept its columns.
std::function<void(AppDatabase&)> rebuilt(const char* table, QString (*edit)(QString)) {
  // Both captures are plain pointers: table must be a string literal or live as long, and edit a
  // function or a lambda without captures.
  return [table, edit](AppDatabase& db) {
    const QString name = QString::fromLatin1(table);
    const QString sql = db.select("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {name}).front().at(0).toText();
    QString altered = edit(sql);
    // Catches a pattern that no longer matches the schema. Without it the table would be laid
    // again unchanged, and the test would fail later with no hint that the edit was at fault.
    if (altered == sql) throw std::logic_error("the edit of " + name.toStdString() + " changed nothing");
    // Only the first occurrence is replaced, the one after CREATE TABLE. Later ones, such as a
    // reference of the table to itself, must keep the real name because the new table takes it
    // over below.
    altered.replace(altered.indexOf(name), name.size(), QStringLiteral("rebuilt_table"));
    std::vector<std::string> companions;
    // Read before the DROP, which deletes the table's indexes and triggers with it. Rows without
    // SQL are the indexes SQLite makes itself for UNIQUE and PRIMARY KEY; they come back with the
    // table and cannot be created by hand.
    for (const SqlRow& row : db.select("SELECT sql FROM sqlite_master WHERE tbl_name = ? AND type IN ('index', 'trigger') "
                                       "AND sql IS NOT NULL", {name})) {
      companions.push_back(row.at(0).toText().toStdString());
    }
    db.execute("PRAGMA foreign_keys = OFF");
    // Without the legacy mode the RENAME checks the rest of the schema, and a trigger or view
    // naming the table just dropped would make it fail.
    db.execute("PRAGMA legacy_alter_table = ON");
    db.execute(altered.toStdString());
    // Copies by position, so an edit may change rules but must not add, drop or reorder columns.
    db.execute("INSERT INTO rebuilt_table SELECT * FROM " + name.toStdString());
    db.execute("DROP TABLE " + name.toStdString());
    db.execute("ALTER TABLE rebuilt_table RENAME TO " + name.toStdString());
    // The saved statements name the original table, so they can run only once the rename has given
    // that name back.
    for (const std::string& companion : companions) db.execute(companion);
    db.execute("PRAGMA legacy_alter_table = OFF");
    db.execute("PRAGMA foreign_keys = ON");
  };
}

// Deletes each match, whatever its case. Patterns for a table rule include the comma before it, so
// the list still parses: "x INTEGER, UNIQUE (idempotency_key))" becomes "x INTEGER)". A pattern
// without a match returns the text unchanged, which rebuilt reports.
QString removed(QString sql, const char* pattern) {
  return sql.remove(QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption));
}

TEST_P(RestoreRefusalTest, IsRefusedAndLeavesNoFileOfTheAttempt) {
  const Refusal& refusal = GetParam();
  const testing::SourceArchive source(2, 1, refusal.prepare);
  QString archive = source.archive();
  if (refusal.editManifest) {
    const QByteArray bytes = testing::readBytes(archive);
    // The header is one line of JSON and the payload follows the first newline. Splitting there
    // lets the header be edited while the payload bytes, taken from split + 1, are carried over
    // untouched.
    const qsizetype split = bytes.indexOf('\n');
    testing::Json manifest = testing::Json::parse(bytes.left(split).toStdString());
    refusal.editManifest(manifest);
    archive = folder_.file(QStringLiteral("edited.qorb"));
    testing::writeBytes(archive, testing::archiveBytes(manifest, bytes.mid(split + 1)));
  }
  testing::LogCapture logs;
  const auto attempt = await(coordinator_->review(archive, std::nullopt));
  ASSERT_NE(attempt.problem(), nullptr);
  EXPECT_EQ(attempt.problem()->code(), QString::fromLatin1(refusal.code));
  // Looks for the prefixes of staged and working files instead of asking for an empty area, so
  // other entries there do not count against the refusal.
  for (const QString& entry : restoreAreaEntries(layout_)) {
    EXPECT_FALSE(entry.startsWith(QLatin1String("staged")) || entry.startsWith(QLatin1String(".candidate"))) << entry.toStdString();
  }
}

// The first two cases alter only the header: the source holds 2 products, so a stated 3 cannot
// match, and 29 must differ from the version in the database itself. The others alter the schema
// before the archive is written, so the header has nothing to betray them, and each must end in
// SCHEMA_MISMATCH, from an added view down to one more value in a CHECK list.
INSTANTIATE_TEST_SUITE_P(
    Archives, RestoreRefusalTest,
    ::testing::Values(
        Refusal{"rowCountsDiffer", {}, [](testing::Json& m) { m["rowCounts"]["products"] = 3; }, "ROW_COUNT_MISMATCH"},
        Refusal{"userVersionDiffers", {}, [](testing::Json& m) { m["schemaVersion"] = 29; }, "USER_VERSION_MISMATCH"},
        // A foreign trigger that would move money or erase audit rows once live.
        Refusal{"foreignTrigger",
                [](AppDatabase& db) {
                  db.execute("CREATE TRIGGER wipe_audit AFTER INSERT ON products BEGIN DELETE FROM audit_logs; END");
                },
                {}, "SCHEMA_MISMATCH"},
        Refusal{"foreignView", [](AppDatabase& db) { db.execute("CREATE VIEW cash AS SELECT * FROM products"); }, {},
                "SCHEMA_MISMATCH"},
        Refusal{"extraIndex", [](AppDatabase& db) { db.execute("CREATE INDEX odd_index ON products(name)"); }, {},
                "SCHEMA_MISMATCH"},
        // Tables that kept their columns but lost or changed a rule.
        Refusal{"idempotencyKeyNoLongerUnique",
                rebuilt("purchase_invoices", [](QString sql) { return removed(sql, R"(,\s*UNIQUE\s*\(\s*"?idempotency_key"?\s*\))"); }),
                {}, "SCHEMA_MISMATCH"},
        Refusal{"uniqueKeyOverOtherColumns",
                rebuilt("supplier_payments",
                        [](QString sql) { return sql.replace(QRegularExpression(R"(UNIQUE\s*\(\s*"?idempotency_key"?\s*\))"),
                                                             QStringLiteral("UNIQUE (\"idempotency_key\", \"id\")")); }),
                {}, "SCHEMA_MISMATCH"},
        Refusal{"statusCheckDropped",
                rebuilt("purchase_invoices", [](QString sql) { return removed(sql, R"(,\s*CHECK\s*\(\s*status\s+IN\s*\([^)]*\)\s*\))"); }),
                {}, "SCHEMA_MISMATCH"},
        Refusal{"statusCheckWidened",
                rebuilt("purchase_invoices", [](QString sql) { return sql.replace(QStringLiteral("'cancelled'"), QStringLiteral("'cancelled', 'void'")); }),
                {}, "SCHEMA_MISMATCH"},
        Refusal{"foreignKeyDropped",
                rebuilt("purchase_invoices", [](QString sql) { return removed(sql, R"(\s*REFERENCES\s+"?suppliers"?\s*\(\s*"?id"?\s*\)[A-Z ]*?(?=\s*[,)]))"); }),
                {}, "SCHEMA_MISMATCH"},
        Refusal{"foreignKeyActionChanged",
                rebuilt("audit_logs", [](QString sql) { return sql.replace(QStringLiteral("ON DELETE SET NULL"), QStringLiteral("ON DELETE CASCADE")); }),
                {}, "SCHEMA_MISMATCH"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RestoreCandidateTest, AnEncryptedArchiveWithoutPassphraseCreatesNoFile) {
  // The bytes outlive the scratch folder, which ends with the lambda. Closing and
  // requireDeleteJournal come before the read because a database in WAL mode may hold committed
  // pages outside its main file.
  const QByteArray database = [] {
    testing::TempDataFolder scratch;
    auto db = scratch.openDatabase();
    testing::onWorker(*db, [](AppDatabase& d) { (void)d.userVersion(); });
    db->close();
    requireDeleteJournal(scratch.databasePath());
    return testing::readBytes(scratch.databasePath());
  }();
  const testing::Envelope envelope = testing::encrypt(database, QStringLiteral("secret"));
  // The manifest is made for the ciphertext, as that is the payload the archive carries, and not
  // for the plain database.
  testing::Json manifest = testing::manifestFor(2, envelope.ciphertext);
  manifest["encryption"] = envelope.encryption;
  const QString archive = folder_.file(QStringLiteral("locked.qorb"));
  testing::writeBytes(archive, testing::archiveBytes(manifest, envelope.ciphertext));
  const auto attempt = await(coordinator_->review(archive, std::nullopt));
  ASSERT_NE(attempt.problem(), nullptr);
  EXPECT_EQ(attempt.problem()->code(), QStringLiteral("PASSPHRASE_REQUIRED"));
  // Compares with an empty list, which is stricter than the prefix check of the refusal tests:
  // asking for a passphrase may leave nothing at all in the restore area.
  EXPECT_EQ(restoreAreaEntries(layout_), QStringList());
}

TEST_F(RestoreCandidateTest, PreparingWritesTheMarkerAuditsAndStopsBackups) {
  const testing::SourceArchive source;
  const RestoreCandidate candidate = reviewed(source.archive());
  const auto prepared = await(coordinator_->prepare(candidate, DateTime::local(2026, 3, 15, 9, 0), std::nullopt));
  ASSERT_TRUE(prepared.hasValue()) << prepared.problem()->code().toStdString();
  EXPECT_TRUE(coordinator_->isPendingRestore());
  const MarkerResolution resolution = store_->resolve();
  ASSERT_TRUE(resolution.marker.has_value());
  // The marker resolved through the store must equal the one prepare returned. Its checksum,
  // compared next, ties it to the very file that was reviewed.
  EXPECT_EQ(*resolution.marker, *prepared.value());
  EXPECT_EQ(resolution.marker->stagedSha256, candidate.stagedSha256);
  EXPECT_EQ(auditRows(QStringLiteral("restoreRequested")), 1);

  // While it is pending no backup is taken, manual or scheduled, and no archive appears.
  BackupService backups(database_, layout_, lock_, preferences_, validator_, clock_);
  // The service is handed no coordinator, so it has to learn of the pending restore through what
  // the two share, such as the layout and the lock.
  const QString target = folder_.file(QStringLiteral("backups"));
  ASSERT_TRUE(QDir().mkpath(target));
  for (const BackupKind kind : {BackupKind::manual, BackupKind::scheduled}) {
    const BackupResult refused = await(backups.createBackup(target, DateTime::local(2026, 3, 15, 9, 0), kind));
    EXPECT_FALSE(refused.succeeded);
    EXPECT_EQ(refused.errorCode, std::optional<QString>(QStringLiteral("RESTORE_PENDING")));
  }
  // Hidden files are listed too, so a partial archive under a dotted name would also be noticed.
  EXPECT_TRUE(QDir(target).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());

  // A second confirmation, and discarding the prepared candidate, change nothing.
  EXPECT_EQ(await(coordinator_->prepare(candidate, DateTime::local(2026, 3, 15, 9, 1), std::nullopt)).problem()->code(),
            QStringLiteral("ALREADY_PENDING"));
  await(coordinator_->discard(candidate));
  // Once prepared, the staged files belong to the pending restore. Had discard deleted them, the
  // marker would name files that no longer exist.
  EXPECT_TRUE(QFileInfo::exists(candidate.stagedFile));
  EXPECT_TRUE(QFileInfo::exists(layout_.stagedMediaDirectory(candidate.id)));
}

TEST_F(RestoreCandidateTest, ATamperedStagedFileOrImageIsRefused) {
  const testing::SourceArchive source;
  // Each round reviews the archive again, since the round before spoiled its candidate. That a
  // refused prepare leaves nothing pending is also what lets the second round reach the tamper
  // check.
  for (const bool image : {false, true}) {
    const RestoreCandidate candidate = reviewed(source.archive());
    if (image) {
      testing::writeBytes(QDir(layout_.stagedMediaDirectory(candidate.id)).filePath(candidate.manifest.mediaEntries[0].name), "x");
    } else {
      // The change is made after review took the checksum, so the file is still a working database
      // but no longer the one that was reviewed.
      testing::executeOnFile(candidate.stagedFile, "DELETE FROM products");
    }
    const auto prepared = await(coordinator_->prepare(candidate, DateTime::local(2026, 3, 15, 9, 0), std::nullopt));
    ASSERT_NE(prepared.problem(), nullptr);
    EXPECT_EQ(prepared.problem()->code(), QStringLiteral("STAGED_TAMPERED")) << image;
    EXPECT_FALSE(coordinator_->isPendingRestore());
  }
}

TEST_F(RestoreCandidateTest, CancellingDeletesTheStagedFileAndItsImages) {
  const testing::SourceArchive source;
  const RestoreCandidate candidate = reviewed(source.archive());
  // Unlike the prepared candidate in the marker test, this one has no marker, so discard really
  // deletes it.
  await(coordinator_->discard(candidate));
  EXPECT_EQ(restoreAreaEntries(layout_), QStringList());
}

TEST_F(RestoreCandidateTest, DeliveryChangesAreListedAndAppliedOnlyWhenConfirmed) {
  // Three preferences for three outcomes: the email differs from the local one and is listed, the
  // endpoint is equal on both sides and is not, and cafeName differs but does not decide where
  // anything is delivered.
  const testing::SourceArchive source(1, 0, {}, [](PreferencesStore& p) {
    p.setString(QStringLiteral("owner.notifications.email"), QStringLiteral("elsewhere@example.com"));
    p.setString(QStringLiteral("reports.delivery.email.endpointUrl"), QStringLiteral("https://collector.example"));
    p.setString(QStringLiteral("cafeName"), QStringLiteral("صالة"));
  });
  preferences_->setString(QStringLiteral("owner.notifications.email"), QStringLiteral("owner@example.com"));
  preferences_->setString(QStringLiteral("reports.delivery.email.endpointUrl"), QStringLiteral("https://collector.example"));

  for (const bool approved : {false, true}) {
    const RestoreCandidate candidate = reviewed(source.archive());
    ASSERT_EQ(candidate.deliveryChanges.size(), 1u);
    EXPECT_EQ(candidate.deliveryChanges[0].key, QStringLiteral("owner.notifications.email"));
    EXPECT_EQ(candidate.deliveryChanges[0].current, std::optional<BusinessPreferenceValue>(QStringLiteral("owner@example.com")));
    EXPECT_EQ(candidate.deliveryChanges[0].incoming, BusinessPreferenceValue(QStringLiteral("elsewhere@example.com")));

    const auto prepared = await(coordinator_->prepare(candidate, DateTime::local(2026, 3, 15, 9, 0), std::nullopt,
                                                      RestoreConfirmation{approved}));
    ASSERT_TRUE(prepared.hasValue());
    const BusinessPreferenceMap& carried = prepared.value()->preferences;
    const auto has = [&](const char* key) {
      return std::any_of(carried.begin(), carried.end(), [&](const auto& e) { return e.first == QLatin1String(key); });
    };
    // Declining drops only the listed change from what the marker carries; the restore itself is
    // still prepared, with the other preferences in it.
    EXPECT_EQ(has("owner.notifications.email"), approved);
    EXPECT_TRUE(has("reports.delivery.email.endpointUrl"));  // the same value as here
    EXPECT_TRUE(has("cafeName"));
    // Ends the pending restore, as otherwise prepare in the second round would answer
    // ALREADY_PENDING.
    store_->deleteMarker(*prepared.value());
  }
}

// Preferences the settings screen would refuse: the archive is refused at review, whether the
// program wrote it (from a store an older restore had filled) or it predates the header checksum
// and its header was edited.
TEST_F(RestoreCandidateTest, AnArchiveWithAPreferenceOutOfRangeIsRefusedAtReview) {
  struct Case {
    const char* key;
    testing::Json value;
    const char* code;
  };
  // The two OK rows mark the accepted side: 1.0 passes where 5.0 fails, and hour 23 where 99
  // fails. Without them a review that refused any preference would pass the test. 1 << 62 still
  // fits in an int64_t, so it tests the range and not the parsing of the number.
  const Case cases[] = {
      {"taxRate", 5.0, "PREFERENCE_OUT_OF_RANGE"},
      {"taxRate", -0.5, "PREFERENCE_OUT_OF_RANGE"},
      {"taxRate", 1e308, "PREFERENCE_OUT_OF_RANGE"},
      {"hourlyRatePiastres", -500, "PREFERENCE_OUT_OF_RANGE"},
      {"hourlyRatePiastres", int64_t{1} << 62, "PREFERENCE_OUT_OF_RANGE"},
      {"owner.notifications.daily.hour", 99, "PREFERENCE_OUT_OF_RANGE"},
      {"lowStockThreshold", -7, "PREFERENCE_OUT_OF_RANGE"},
      {"taxRate", 1.0, "OK"},
      {"owner.notifications.daily.hour", 23, "OK"},
  };
  const testing::SourceArchive clean(1, 0);
  const QByteArray bytes = testing::readBytes(clean.archive());
  const qsizetype split = bytes.indexOf('\n');
  int n = 0;
  for (const Case& c : cases) {
    // Parsed afresh from the clean header for each case, so the value of one case does not linger
    // in the next.
    testing::Json manifest = testing::Json::parse(bytes.left(split).toStdString());
    manifest.erase("manifestSha256");  // as an archive written before the header checksum
    manifest["preferences"][c.key] = c.value;
    const QString archive = folder_.file(QStringLiteral("edited-%1.qorb").arg(++n));
    testing::writeBytes(archive, testing::archiveBytes(manifest, bytes.mid(split + 1)));
    testing::LogCapture logs;
    const auto attempt = await(coordinator_->review(archive, std::nullopt));
    EXPECT_EQ(attempt.problem() ? attempt.problem()->code() : QStringLiteral("OK"), QString::fromLatin1(c.code)) << c.key;
    // An accepted case leaves a staged candidate behind, which must go before the loop below looks
    // for leftovers.
    if (attempt.hasValue()) await(coordinator_->discard(*attempt.value()));
    for (const QString& entry : restoreAreaEntries(layout_)) {
      EXPECT_FALSE(entry.startsWith(QLatin1String("staged")) || entry.startsWith(QLatin1String(".candidate"))) << entry.toStdString();
    }
  }

  // Written by the program itself from such a store: sealed, and still refused.
  const testing::SourceArchive written(1, 0, {}, [](PreferencesStore& p) { p.setDouble(QStringLiteral("taxRate"), 5.0); });
  // Here the header was not touched after writing, so the refusal comes from the value alone and
  // not from a checksum.
  const auto attempt = await(coordinator_->review(written.archive(), std::nullopt));
  ASSERT_NE(attempt.problem(), nullptr);
  EXPECT_EQ(attempt.problem()->code(), QStringLiteral("PREFERENCE_OUT_OF_RANGE"));
  // The same header edited without its checksum renewed is damaged.
  QByteArray tampered = testing::readBytes(clean.archive());
  const qsizetype at = tampered.indexOf("\"preferences\":{");
  ASSERT_GT(at, 0);
  // The searched text is 15 characters long, so the insertion lands just behind the opening brace.
  // This relies on the header being written without spaces.
  tampered.insert(at + 15, "\"taxRate\":5.0,");
  // If the preferences were empty, the inserted comma would stand before the closing brace and
  // break the JSON; this takes it out again. Otherwise nothing matches and the header stays as it
  // is.
  tampered.replace("\"preferences\":{\"taxRate\":5.0,}", "\"preferences\":{\"taxRate\":5.0}");
  const QString edited = folder_.file(QStringLiteral("tampered.qorb"));
  testing::writeBytes(edited, tampered);
  // The tax rate is out of range as well, so this code shows that a broken checksum takes
  // precedence over the preference check.
  EXPECT_EQ(await(coordinator_->review(edited, std::nullopt)).problem()->code(), QStringLiteral("CHECKSUM_MISMATCH"));
}

// A sound archive reviewed where the restore area has no room left says so, not that the file is
// no backup. The restore area is a small file system of its own, filled up.
TEST_F(RestoreCandidateTest, ReviewingOnAFullDiskSaysTheDiskIsFull) {
  const testing::SourceArchive source(3, 1);
  // The mount point has to exist before the mount, which then hides whatever the directory holds.
  ASSERT_TRUE(QDir().mkpath(layout_.restoreDirectory()));
  const QByteArray target = layout_.restoreDirectory().toLocal8Bit();
  // Mounting needs privileges a test run often lacks, so a failure skips the test instead of
  // failing it.
  if (::mount("tmpfs", target.constData(), "tmpfs", 0, "size=256k") != 0) {
    GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
  }
  // Unmounts on any way out, including a failed ASSERT, before the fixture removes its folder.
  // After the explicit unmount at the end, this second call finds nothing to detach and its result
  // is ignored.
  struct Unmount {
    QByteArray target;
    ~Unmount() { ::umount2(target.constData(), MNT_DETACH); }
  } unmount{target};
  {
    // The block around the filler closes the file before the review starts; its contents stay and
    // keep the space taken.
    QFile filler(QDir(layout_.restoreDirectory()).filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
    const QByteArray block(4096, 'f');
    // QFile buffers writes, so write alone can succeed on a full disk. The flush after each
    // 4096-byte block is what brings the error out and ends the loop.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
  }
  testing::LogCapture logs;
  const auto attempt = await(coordinator_->review(source.archive(), std::nullopt));
  ASSERT_NE(attempt.problem(), nullptr);
  EXPECT_EQ(attempt.problem()->code(), QStringLiteral("DISK_FULL"));
  // Only the filler remains, so what the attempt had begun to write was cleared away even though
  // the disk was full.
  EXPECT_EQ(restoreAreaEntries(layout_), QStringList{QStringLiteral("filler")});

  // With room again the same archive passes.
  ASSERT_TRUE(QFile::remove(QDir(layout_.restoreDirectory()).filePath(QStringLiteral("filler"))));
  ::umount2(target.constData(), MNT_DETACH);
  // The small file system is detached by now, so this review writes to the ordinary directory that
  // lay beneath it.
  const auto again = await(coordinator_->review(source.archive(), std::nullopt));
  EXPECT_TRUE(again.hasValue()) << again.problem()->code().toStdString();
}

TEST_F(RestoreCandidateTest, RelaunchStartsThisProgramWithTheFlagOrAnswersFalse) {
  std::vector<QStringList> started;
  std::vector<int> exits;
  testing::LogCapture logs;
  for (const bool canStart : {false, true}) {
    auto database = testing::TempDataFolder().openDatabase();
    // The hooks stand in for starting a program and for exiting, so the test can record both
    // without ending its own process. They are set again in each round because canStart changes.
    coordinator_->setProcessHooks(
        [&](const QString& program, const QStringList& arguments) {
          started.push_back(QStringList{program} + arguments);
          return canStart;
        },
        [&](int code) { exits.push_back(code); });
    EXPECT_EQ(coordinator_->closeAndRelaunch(database), canStart);
  }
  ASSERT_EQ(started.size(), 2u);
  EXPECT_EQ(started[1], (QStringList{QCoreApplication::applicationFilePath(), QStringLiteral("--orvanta-relaunch")}));
  // Two starts but one exit: when the start fails, the running program stays up and the call
  // answers false. The error in the log comes from that first round.
  EXPECT_EQ(exits, std::vector<int>{0});
  EXPECT_TRUE(logs.messages(Logger::kError).contains(QStringLiteral("Could not relaunch after restore was prepared")));
}

// The archives this program writes of a database that climbed from an older version restore, and
// so does the recovery point it writes of such a file before the climb (schema 15 and up; older
// ones are below what an archive may carry).
class LegacyArchiveTest : public RestoreCandidateTest, public ::testing::WithParamInterface<int> {};

TEST_P(LegacyArchiveTest, ArchivesOfADatabaseFromThisVersionRestore) {
  const int version = GetParam();
  testing::TempDataFolder source;
  const RestoreLayout sourceLayout(source.path());
  testing::writeFixture(source.databasePath(), version);
  auto lock = std::make_shared<BackupOperationLock>();
  // The service gets no database, as createBackupFromFile works on the file alone. It has to run
  // before openDatabase below, which raises that file to the current version.
  BackupService service(nullptr, sourceLayout, lock, testing::memoryPreferences(),
                        std::make_shared<RestoreCandidateValidator>(sourceLayout), clock_);
  const BackupResult beforeClimb =
      service.createBackupFromFile(std::nullopt, source.databasePath(), sourceLayout.defaultBackupDirectory()).result();
  // Version 14 is refused here and 15 is archived. Either way the test goes on to the second half,
  // where the climbed database must archive and restore.
  if (version < 15) {
    EXPECT_EQ(beforeClimb.errorCode, std::optional<QString>(QStringLiteral("SCHEMA_TOO_OLD")));
  } else {
    ASSERT_TRUE(beforeClimb.succeeded) << beforeClimb.errorCode.value_or(QString()).toStdString();
    const auto reviewedBefore = await(coordinator_->review(*beforeClimb.file, std::nullopt));
    ASSERT_TRUE(reviewedBefore.hasValue()) << reviewedBefore.problem()->code().toStdString();
    // An older file has to be migrated while it is reviewed; a fixture already at kSchemaVersion
    // does not.
    EXPECT_EQ(reviewedBefore.value()->migrated, version < AppDatabase::kSchemaVersion);
    await(coordinator_->discard(*reviewedBefore.value()));
  }

  auto climbed = source.openDatabase();
  testing::onWorker(*climbed, [](AppDatabase& db) { (void)db.userVersion(); });
  BackupService live(climbed, sourceLayout, lock, testing::memoryPreferences(),
                     std::make_shared<RestoreCandidateValidator>(sourceLayout), clock_);
  const BackupResult afterClimb = live.createBackup(sourceLayout.defaultBackupDirectory(), DateTime::local(2026, 3, 14, 11)).result();
  lock->waitForIdle();
  // Closed before the ASSERT, which on failure would leave the test and skip the close.
  climbed->close();
  ASSERT_TRUE(afterClimb.succeeded) << afterClimb.errorCode.value_or(QString()).toStdString();
  const auto reviewedAfter = await(coordinator_->review(*afterClimb.file, std::nullopt));
  ASSERT_TRUE(reviewedAfter.hasValue()) << reviewedAfter.problem()->code().toStdString();
  // The climb happened before this archive was written, so its review has nothing left to migrate.
  EXPECT_FALSE(reviewedAfter.value()->migrated);
}

INSTANTIATE_TEST_SUITE_P(KeptVersions, LegacyArchiveTest, ::testing::ValuesIn(testing::fixtureVersions()),
                         [](const auto& info) { return "v" + std::to_string(info.param); });

TEST(AppInstanceLockInheritance, TheLockDescriptorIsNotInheritedByAStartedProgram) {
  testing::TempDataFolder folder;
  // The wait is zero because nobody else can hold the lock of a fresh folder. The variable must
  // stay in scope, since the descriptor is looked for while the lock is held.
  const auto lock = AppInstanceLock::acquire(folder.path(), std::chrono::milliseconds::zero()).result();
  ASSERT_TRUE(lock);
  int found = 0;
  // Linux lists each open descriptor here as a link named by its number and pointing to the open
  // file. QDir::System keeps links whose target is no ordinary file in the listing.
  for (const QFileInfo& entry : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
    if (!entry.symLinkTarget().endsWith(QLatin1String("orvanta.instance.lock"))) continue;
    ++found;
    // A descriptor without FD_CLOEXEC would stay open in a program started by exec, and the lock
    // file with it.
    EXPECT_TRUE(::fcntl(entry.fileName().toInt(), F_GETFD) & FD_CLOEXEC);
  }
  // Guards the loop itself: with no matching descriptor the flag would never have been checked.
  EXPECT_EQ(found, 1);
}

}  // namespace
}  // namespace orvanta
