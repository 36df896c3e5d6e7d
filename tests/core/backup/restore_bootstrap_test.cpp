#include "core/backup/database_file_ops.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_bootstrap.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_fixture.h"
#include "core/backup/restore_progress.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/utils/ordered_json.h"
#include "support/await_future.h"
#include "support/log_capture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;
using testing::productsIn;

constexpr int kOldProducts = 1;
constexpr int kRestoredProducts = 3;

QStringList logLines(const RestoreLayout& layout) {
  QFile file(layout.restoreLogFile());
  if (!file.open(QIODevice::ReadOnly)) return {};
  QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  return lines;
}

void move(const QString& from, const QString& to) { ASSERT_TRUE(QFile::rename(from, to)) << from.toStdString(); }
void touch(const QString& file) { testing::writeBytes(file, {}); }

// A data folder with old data and a prepared restore of a source archive, and the start-up
// restore over it.
class StartupRestoreTest : public ::testing::Test {
 public:
  static const testing::SourceArchive& source() {
    static const testing::SourceArchive archive(kRestoredProducts, 2);
    return archive;
  }

  // `withLive`: there is a live database before the restore.
  PendingRestoreMarker prepare(bool withLive = true) {
    std::shared_ptr<AppDatabase> live;
    if (withLive) {
      live = folder_.openDatabase();
      testing::onWorker(*live, [](AppDatabase& db) { (void)db.userVersion(); });
      testing::addProducts(*live, layout_, kOldProducts, 0, QStringLiteral("old"));
    }
    auto lock = std::make_shared<BackupOperationLock>();
    auto validator = std::make_shared<RestoreCandidateValidator>(layout_, clock_);
    RestoreCoordinator coordinator(layout_, lock, store_, validator, {}, preferences_, live, clock_);
    const auto candidate = await(coordinator.review(source().archive(), std::nullopt));
    if (!candidate.hasValue()) throw std::runtime_error(candidate.problem()->code().toStdString());
    const auto marker = await(coordinator.prepare(*candidate.value(), DateTime::local(2026, 3, 15, 9, 0), std::nullopt));
    if (!marker.hasValue()) throw std::runtime_error(marker.problem()->code().toStdString());
    lock->waitForIdle();
    if (live) live->close();
    if (live) requireDeleteJournal(layout_.databaseFile());
    return *marker.value();
  }

  // The start-up restore as a start runs it, its database left open; `progress`, where given, is
  // what the start window reads.
  RestoreBoot start(const RestoreBootstrap::StepHook& hook = {}, const std::shared_ptr<RestoreProgress>& progress = {}) {
    auto lock = std::make_shared<BackupOperationLock>();
    auto validator = std::make_shared<RestoreCandidateValidator>(layout_, clock_);
    auto service = std::make_shared<BackupService>(nullptr, layout_, lock, preferences_, validator, clock_);
    if (progress) service->setProgress(progress);
    RestoreBootstrap bootstrap(layout_, service, store_, preferences_, clock_);
    if (progress) bootstrap.setProgress(progress);
    bootstrap.setStepHook(hook);
    RestoreBoot boot = bootstrap.run();
    lock->waitForIdle();
    return boot;
  }

  // A start with its database closed again, so that the files can be read and the next start run.
  RestoreBoot run(const RestoreBootstrap::StepHook& hook = {}) {
    RestoreBoot boot = start(hook);
    if (boot.database) boot.database->close();
    return boot;
  }

  // Puts `marker` in place of the prepared one, as a start finds it.
  void rewrite(const PendingRestoreMarker& marker) {
    QFile::remove(layout_.markerFile());
    if (const auto problem = store_->write(marker)) throw std::runtime_error(problem->code().toStdString());
  }

  // A prepared restore whose copy fails its row count check, of a backup that names the cafe
  // "بعد" where it is "قبل" before the restore.
  PendingRestoreMarker prepareACopyThatFailsItsChecks() {
    preferences_->setString(QStringLiteral("cafeName"), QStringLiteral("قبل"));
    PendingRestoreMarker marker = prepare();
    marker.rowCounts.front().second += 1;
    marker.preferences = {{QStringLiteral("cafeName"), QStringLiteral("بعد")}};
    rewrite(marker);
    return marker;
  }

  // The steps of a start that a cut-off one had taken: the live file set aside, the staged copy
  // promoted in its place, the promotion flagged; or the staged copy gone with the live file aside.
  void setAside(const PendingRestoreMarker& m) { move(L(), A(m)); }
  void promote(const PendingRestoreMarker& m) {
    setAside(m);
    move(S(m), L());
  }
  void flagPromoted(const PendingRestoreMarker& m) { touch(P(m)); }
  void asideWithoutStaged(const PendingRestoreMarker& m) {
    setAside(m);
    QFile::remove(S(m));
  }

  QString L() const { return layout_.databaseFile(); }
  QString S(const PendingRestoreMarker& m) const { return layout_.stagedFile(m.id); }
  QString A(const PendingRestoreMarker& m) const { return layout_.asideFile(m.id); }
  QString F(const PendingRestoreMarker& m) const { return layout_.failedFile(m.id); }
  QString P(const PendingRestoreMarker& m) const { return layout_.promotedFlag(m.id); }

  testing::TempDataFolder folder_;
  RestoreLayout layout_{folder_.path()};
  std::shared_ptr<test::FakeClock> clock_ = std::make_shared<test::FakeClock>();
  std::shared_ptr<PendingRestoreStore> store_ = std::make_shared<PendingRestoreStore>(layout_);
  std::shared_ptr<PreferencesStore> preferences_ = testing::memoryPreferences();
};

enum class Live { old, restored, none };

// One row of the start-up restore's file states: how to bring a freshly prepared restore into
// the state, and what a start must leave.
struct StateRow {
  const char* name;
  bool withLive;
  std::function<void(StartupRestoreTest&, const PendingRestoreMarker&)> arrange;
  const char* code;  // outcome code; "" for none
  bool hardStop;
  Live live;
  bool markerLeft;
};

class StartupRestoreStateTest : public StartupRestoreTest, public ::testing::WithParamInterface<StateRow> {};

TEST_P(StartupRestoreStateTest, LeavesTheFilesAndOutcomeOfItsRow) {
  const StateRow& row = GetParam();
  const PendingRestoreMarker marker = prepare(row.withLive);
  if (row.arrange) row.arrange(*this, marker);
  testing::LogCapture logs;
  const RestoreBoot boot = run();

  EXPECT_EQ(boot.hardStop, row.hardStop);
  EXPECT_EQ(boot.outcome ? boot.outcome->code : QString(), QString::fromLatin1(row.code));
  EXPECT_EQ(boot.database != nullptr, boot.outcome && boot.outcome->kind == RestoreOutcomeKind::succeeded);
  switch (row.live) {
    case Live::old: ASSERT_TRUE(QFileInfo::exists(L())); EXPECT_EQ(productsIn(L()), kOldProducts); break;
    case Live::restored: ASSERT_TRUE(QFileInfo::exists(L())); EXPECT_EQ(productsIn(L()), kRestoredProducts); break;
    case Live::none: EXPECT_FALSE(QFileInfo::exists(L())); break;
  }
  EXPECT_EQ(QFileInfo::exists(layout_.markerFile()), row.markerLeft);
  if (!row.hardStop && boot.outcome) {
    // A finished restore leaves no staged copy, no flag, and no hard state for the next start.
    EXPECT_FALSE(QFileInfo::exists(S(marker)));
    EXPECT_FALSE(QFileInfo::exists(P(marker)));
    // The outcome is told again until it has been shown, then no more.
    const RestoreBoot again = run();
    EXPECT_FALSE(again.hardStop);
    EXPECT_EQ(again.outcome, boot.outcome);
    clearRestoreOutcomeRecord(layout_);
    EXPECT_FALSE(run().outcome.has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(
    FileStates, StartupRestoreStateTest,
    ::testing::Values(
        StateRow{"liveAndStaged", true, {}, "RESTORE_SUCCEEDED", false, Live::restored, false},
        StateRow{"stagedAndAside", true, [](auto& t, auto& m) { t.setAside(m); }, "RESTORE_SUCCEEDED", false, Live::restored, false},
        StateRow{"liveRenamedWithAside", true, [](auto& t, auto& m) { t.promote(m); }, "RESTORE_SUCCEEDED", false, Live::restored,
                 false},
        StateRow{"liveAsideAndFlag",
                 true,
                 [](auto& t, auto& m) {
                   t.promote(m);
                   t.flagPromoted(m);
                 },
                 "RESTORE_SUCCEEDED", false, Live::restored, false},
        StateRow{"liveAloneWithTheStagedHash", false, [](auto& t, auto& m) { move(t.S(m), t.L()); }, "RESTORE_SUCCEEDED", false,
                 Live::restored, false},
        StateRow{"liveAloneWithAnotherHash", true, [](auto& t, auto& m) { QFile::remove(t.S(m)); }, "RESTORE_FAILED", false,
                 Live::old, false},
        StateRow{"stagedAlone", false, {}, "RESTORE_SUCCEEDED", false, Live::restored, false},
        StateRow{"asideAlone", true, [](auto& t, auto& m) { t.asideWithoutStaged(m); }, "PROMOTE_FAILED", false, Live::old, false},
        StateRow{"asideAndFlag",
                 true,
                 [](auto& t, auto& m) {
                   t.asideWithoutStaged(m);
                   t.flagPromoted(m);
                 },
                 "PROMOTE_FAILED", false, Live::old, false},
        StateRow{"asideWhileImagesToInstallAreGone",
                 true,
                 [](auto& t, auto& m) {
                   t.asideWithoutStaged(m);
                   ASSERT_TRUE(QDir(t.layout_.stagedMediaDirectory(m.id)).removeRecursively());
                 },
                 "STAGED_TAMPERED", false, Live::old, false},
        StateRow{"liveAndFlagWithoutAnEarlierDatabase",
                 false,
                 [](auto& t, auto& m) {
                   move(t.S(m), t.L());
                   t.flagPromoted(m);
                 },
                 "RESTORE_SUCCEEDED", false, Live::restored, false},
        StateRow{"asideAndFailed",
                 true,
                 [](auto& t, auto& m) {
                   t.setAside(m);
                   move(t.S(m), t.F(m));
                 },
                 "RESTORE_FAILED", false, Live::old, false},
        // A rollback that had already put the old file back finishes instead of blocking the start.
        StateRow{"failedWithLive", true, [](auto& t, auto& m) { move(t.S(m), t.F(m)); }, "RESTORE_FAILED", false, Live::old, false},
        StateRow{"failedWithLiveAndAside",
                 true,
                 [](auto& t, auto& m) {
                   move(t.S(m), t.F(m));
                   QFile::copy(t.L(), t.A(m));
                 },
                 "ROLLBACK_FAILED", true, Live::old, true},
        StateRow{"liveAsideAndStaged", true, [](auto& t, auto& m) { QFile::copy(t.L(), t.A(m)); }, "ROLLBACK_FAILED", true, Live::old,
                 true},
        StateRow{"noDatabaseFile", false, [](auto& t, auto& m) { QFile::remove(t.S(m)); }, "ROLLBACK_FAILED", true, Live::none, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupRestoreTest, NothingPendingAnswersNothingAndCreatesNothing) {
  const RestoreBoot boot = run();
  EXPECT_FALSE(boot.hardStop);
  EXPECT_FALSE(boot.outcome.has_value());
  EXPECT_FALSE(QFileInfo::exists(layout_.restoreDirectory()));
}

TEST_F(StartupRestoreTest, MarkerFilesThatDisagreeOrCannotBeReadAreHandled) {
  const PendingRestoreMarker marker = prepare();
  PendingRestoreMarker other = marker;
  other.id = QStringLiteral("0f0f0f0f-0000-4000-8000-000000000000");
  other.stagedPath = layout_.stagedFile(other.id);
  testing::writeBytes(layout_.readyMarker(other.id), QByteArray::fromStdString(other.toJson().dump()));
  EXPECT_TRUE(run().hardStop);
  EXPECT_TRUE(QFileInfo::exists(layout_.markerFile()));

  QFile::remove(layout_.readyMarker(other.id));
  testing::writeBytes(layout_.markerFile(), "{not json");
  const RestoreBoot boot = run();
  EXPECT_FALSE(boot.hardStop);
  EXPECT_EQ(boot.outcome->code, QStringLiteral("MARKER_INVALID"));
  EXPECT_EQ(productsIn(L()), kOldProducts);
}

TEST_F(StartupRestoreTest, ASuccessfulRestoreLogsAuditsAndAppliesThePreferences) {
  preferences_->setString(QStringLiteral("cafeName"), QStringLiteral("قبل"));
  const PendingRestoreMarker marker = prepare();
  const RestoreBoot boot = start();
  ASSERT_TRUE(boot.database);
  EXPECT_EQ(boot.outcome->message, QStringLiteral("تمت استعادة النسخة الاحتياطية"));
  ASSERT_TRUE(boot.outcome->recoveryArchive.has_value());
  EXPECT_TRUE(QFileInfo::exists(*boot.outcome->recoveryArchive));
  EXPECT_EQ(testing::onWorker(*boot.database, [&](AppDatabase& db) {
              return db.select("SELECT COUNT(*) FROM audit_logs WHERE action = 'restoreSucceeded' AND entity_id = ?", {marker.id})
                  .front()
                  .at(0)
                  .toInt();
            }),
            1);
  boot.database->close();
  const QStringList lines = logLines(layout_);
  ASSERT_EQ(lines.size(), 1);
  const auto line = parseJson(lines[0]);
  EXPECT_EQ((*line)["outcome"], "succeeded");
  EXPECT_EQ((*line)["noRecoveryPoint"], false);
  EXPECT_TRUE((*line)["code"].is_null());
  EXPECT_FALSE(QFileInfo::exists(layout_.preferenceSnapshot(marker.id)));
  // The replaced file goes once the restored one passed its checks: the pre-restore archive stays.
  EXPECT_FALSE(QFileInfo::exists(A(marker)));
}

// The start window reads each stage as the restore reaches it; the pre-restore copy measures
// its own bytes.
TEST_F(StartupRestoreTest, TheRestoreTellsItsStagesAsItGoes) {
  prepare();
  auto progress = std::make_shared<RestoreProgress>();
  std::vector<std::pair<std::string, RestoreProgressReading>> seen;
  const RestoreBoot boot = start([&](const char* step) { seen.emplace_back(step, progress->read()); }, progress);
  ASSERT_TRUE(boot.database);
  boot.database->close();
  const auto at = [&](const std::string& step) {
    const auto found = std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == step; });
    return found == seen.end() ? RestoreProgressReading{RestoreStartStage::preparing, -1.0} : found->second;
  };
  EXPECT_EQ(at("recovery-archive").stage, RestoreStartStage::recoveryCheck);
  EXPECT_EQ(at("aside").stage, RestoreStartStage::swap);
  EXPECT_EQ(at("promoted").stage, RestoreStartStage::swap);
  EXPECT_EQ(at("checked").stage, RestoreStartStage::check);
}

TEST_F(StartupRestoreTest, ACopyFailingItsChecksIsRolledBackWithThePreferences) {
  const PendingRestoreMarker marker = prepareACopyThatFailsItsChecks();

  const RestoreBoot boot = run();
  EXPECT_FALSE(boot.hardStop);
  EXPECT_EQ(boot.outcome->code, QStringLiteral("ROW_COUNT_MISMATCH"));
  EXPECT_EQ(productsIn(L()), kOldProducts);
  EXPECT_EQ(productsIn(F(marker)), kRestoredProducts);
  EXPECT_EQ(preferences_->getString(QStringLiteral("cafeName")), QStringLiteral("قبل"));
  const auto line = parseJson(logLines(layout_).last());
  EXPECT_EQ((*line)["outcome"], "failed");
  EXPECT_EQ((*line)["code"], "ROW_COUNT_MISMATCH");
  // The old file is live again; an aside of a restore that did not commit is never removed.
  EXPECT_FALSE(QFileInfo::exists(A(marker)));
  touch(A(marker));
  EXPECT_EQ(removeCommittedAsideFiles(layout_), 0);
  EXPECT_TRUE(QFileInfo::exists(A(marker)));
}

// A first attempt cut off after it promoted the copy, kept the preference snapshot and applied the
// backup's values: the next start keeps that snapshot, so a rollback brings back the values from
// before the restore, not the ones the first attempt applied.
TEST_F(StartupRestoreTest, ARestartAfterThePreferencesWereAppliedRollsBackToTheValuesFromBeforeTheRestore) {
  const PendingRestoreMarker marker = prepareACopyThatFailsItsChecks();
  promote(marker);
  flagPromoted(marker);
  testing::writeBytes(layout_.preferenceSnapshot(marker.id), QByteArray("{\"cafeName\":\"قبل\"}"));
  preferences_->setString(QStringLiteral("cafeName"), QStringLiteral("بعد"));

  const RestoreBoot boot = run();
  EXPECT_FALSE(boot.hardStop);
  ASSERT_TRUE(boot.outcome.has_value());
  EXPECT_EQ(boot.outcome->code, QStringLiteral("ROW_COUNT_MISMATCH"));
  EXPECT_EQ(productsIn(L()), kOldProducts);
  EXPECT_EQ(preferences_->getString(QStringLiteral("cafeName")), QStringLiteral("قبل"));
}

// An unexpected error keeps the marker for the next start while nothing has moved, and stops the
// start once a file has.
TEST_F(StartupRestoreTest, AnUnexpectedErrorRetriesAtTheNextStartUntilAFileHasMoved) {
  const PendingRestoreMarker marker = prepare();
  const auto failing = [](const char* step) {
    if (std::string(step) == "media-installed") throw std::runtime_error("unexpected");
  };
  testing::LogCapture logs;
  const RestoreBoot untouched = run(failing);
  EXPECT_FALSE(untouched.hardStop);
  ASSERT_TRUE(untouched.outcome.has_value());
  EXPECT_EQ(untouched.outcome->code, QStringLiteral("RESTORE_FAILED"));
  EXPECT_TRUE(QFileInfo::exists(layout_.markerFile()));
  EXPECT_TRUE(QFileInfo::exists(S(marker)));
  EXPECT_EQ(productsIn(L()), kOldProducts);
  EXPECT_TRUE(logs.messages(1000).contains(QStringLiteral("Restore stopped on an unexpected error")));

  setAside(marker);
  const RestoreBoot moved = run(failing);
  EXPECT_TRUE(moved.hardStop);
  EXPECT_EQ(moved.outcome->code, QStringLiteral("ROLLBACK_FAILED"));
  EXPECT_TRUE(QFileInfo::exists(layout_.markerFile()));

  const RestoreBoot again = run();
  EXPECT_FALSE(again.hardStop);
  EXPECT_EQ(again.outcome->code, QStringLiteral("RESTORE_SUCCEEDED"));
  EXPECT_EQ(productsIn(L()), kRestoredProducts);
}

TEST_F(StartupRestoreTest, AFailingCleanUpAfterTheCommitPointIsOnlyLogged) {
  const PendingRestoreMarker marker = prepare();
  testing::LogCapture logs;
  const RestoreBoot boot = run([](const char* step) {
    if (std::string(step) == "marker-deleted") throw std::runtime_error("disk trouble");
  });
  EXPECT_FALSE(boot.hardStop);
  EXPECT_EQ(boot.outcome->code, QStringLiteral("RESTORE_SUCCEEDED"));
  EXPECT_EQ(productsIn(L()), kRestoredProducts);
  EXPECT_EQ(logLines(layout_).size(), 1);
  // The next start finishes the clean-up without a second log line, and nothing blocks it.
  const RestoreBoot again = run();
  EXPECT_FALSE(again.hardStop);
  EXPECT_EQ(again.outcome->code, QStringLiteral("RESTORE_SUCCEEDED"));
  EXPECT_EQ(logLines(layout_).size(), 1);
  EXPECT_FALSE(QFileInfo::exists(F(marker)));
  // The replaced file the failed clean-up left goes at the next start's sweep.
  EXPECT_TRUE(QFileInfo::exists(A(marker)));
  EXPECT_EQ(removeCommittedAsideFiles(layout_), 1);
  EXPECT_FALSE(QFileInfo::exists(A(marker)));
}

// A first start with a restore pending has no old database, so no recovery point: the log says
// so, the outcome names no recovery archive, the images the backup lacked are told after the
// success text, and the backups beyond the default fourteen go.
TEST_F(StartupRestoreTest, ACommitWithoutRecoveryPointTellsTheMissingImagesAndKeepsFourteenBackups) {
  PendingRestoreMarker marker = prepare(false);
  marker.missingMedia = {QStringLiteral("media/product_images/") + QString(64, QLatin1Char('c')) + QStringLiteral(".png")};
  rewrite(marker);
  QDir().mkpath(layout_.defaultBackupDirectory());
  for (int day = 1; day <= 16; ++day) {
    touch(QDir(layout_.defaultBackupDirectory())
              .filePath(QStringLiteral("orvanta-backup-202601%1-080000.qorb").arg(day, 2, 10, QLatin1Char('0'))));
  }

  const RestoreBoot boot = run();
  ASSERT_TRUE(boot.outcome.has_value());
  EXPECT_EQ(boot.outcome->code, QStringLiteral("RESTORE_SUCCEEDED"));
  EXPECT_EQ(boot.outcome->message, QStringLiteral("تمت استعادة النسخة الاحتياطية. ") + BackupProblem::mediaIncomplete.message());
  EXPECT_FALSE(boot.outcome->recoveryArchive.has_value());
  EXPECT_EQ(productsIn(L()), kRestoredProducts);
  const auto line = parseJson(logLines(layout_).last());
  EXPECT_TRUE((*line)["recoveryArchive"].is_null());
  EXPECT_EQ((*line)["noRecoveryPoint"], true);
  const QStringList kept = QDir(layout_.defaultBackupDirectory()).entryList({QStringLiteral("orvanta-backup-*.qorb")}, QDir::Files);
  EXPECT_EQ(kept.size(), 14);
  EXPECT_FALSE(kept.contains(QStringLiteral("orvanta-backup-20260102-080000.qorb")));
  EXPECT_TRUE(kept.contains(QStringLiteral("orvanta-backup-20260103-080000.qorb")));
}

TEST_F(StartupRestoreTest, ARestoreWhoseLogCannotBeWrittenStillCommits) {
  const PendingRestoreMarker marker = prepare();
  QDir().mkpath(layout_.restoreLogFile());  // a folder where the log file would go
  testing::LogCapture logs;
  const RestoreBoot boot = run();
  EXPECT_FALSE(boot.hardStop);
  ASSERT_TRUE(boot.outcome.has_value());
  EXPECT_EQ(boot.outcome->code, QStringLiteral("RESTORE_SUCCEEDED"));
  EXPECT_EQ(productsIn(L()), kRestoredProducts);
  EXPECT_FALSE(QFileInfo::exists(layout_.markerFile()));
  EXPECT_FALSE(QFileInfo::exists(S(marker)));
  EXPECT_TRUE(logs.messages(900).contains(QStringLiteral("Could not append the restore log")));
}

TEST_F(StartupRestoreTest, ARecoveryArchiveThatCannotBeWrittenLeavesTheLiveFile) {
  const PendingRestoreMarker marker = prepare();
  testing::writeBytes(folder_.file(QStringLiteral("not-a-folder")), "x");
  preferences_->setString(QStringLiteral("backup.directory"), folder_.file(QStringLiteral("not-a-folder")));
  const RestoreBoot boot = run();
  EXPECT_EQ(boot.outcome->code, QStringLiteral("RECOVERY_FAILED"));
  EXPECT_EQ(productsIn(L()), kOldProducts);
  EXPECT_FALSE(QFileInfo::exists(layout_.markerFile()));
  EXPECT_FALSE(QFileInfo::exists(S(marker)));
}

}  // namespace
}  // namespace orvanta
