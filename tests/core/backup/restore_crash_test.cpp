/*
 * Kills a helper process with SIGKILL in the middle of a restore, a database write, a backup or an
 * archive review, then runs it again as a normal start and checks what is on disk. The data folder
 * carries the state from one run to the next, so the tests judge by its files and by the helper's
 * last line. Folders are prepared in this process, and the database is closed here before a helper
 * opens it. The restore tests go on to compare data, preferences, log and reported outcome, which
 * must tell the same story.
 */
#include "core/backup/database_file_ops.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_fixture.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/utils/ordered_json.h"
#include "plugins/preferences_plugin.h"
#include "support/await_future.h"

#include <QDateTime>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <csignal>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;
using testing::productsIn;

// The two counts must differ: the number of products alone then tells which database is live, 2
// for the old one and 5 for the restored one.
constexpr int kCrashOldProducts = 2;
constexpr int kCrashRestoredProducts = 5;

// `killed` stays false both when the helper could not be started and when it ended by itself; in
// the first case `output` is empty too.
struct HelperRun {
  QString output;
  bool killed = false;
};

// Runs the helper; with a step, kills it with SIGKILL as soon as it reports that step.
HelperRun runHelper(const QString& folder, const QString& step, const QStringList& more = {}) {
  QProcess helper;
  helper.setProgram(QStringLiteral(ORVANTA_RESTORE_CRASH_HELPER));
  helper.setArguments(QStringList{folder, step} + more);
  helper.start();
  if (!helper.waitForStarted(10'000)) return {};
  HelperRun run;
  // No event loop runs here, so the wait calls are what update the process state. The output is
  // gathered across reads because a line can arrive in pieces.
  while (helper.state() != QProcess::NotRunning) {
    helper.waitForReadyRead(200);
    run.output += QString::fromUtf8(helper.readAllStandardOutput());
    // The newline is part of the match, so that waiting for "promoted" is not satisfied by "AT
    // promoted-flag". A mode that prints no such line, like "backup", simply runs to its end.
    if (run.output.contains(QStringLiteral("AT ") + step + QLatin1Char('\n'))) {
      ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
      // The process must be gone before the caller touches the folder, or its open files and
      // SQLite locks could still be in the way.
      helper.waitForFinished(10'000);
      run.killed = true;
      return run;
    }
  }
  // Picks up output still buffered when the loop sees that the process has ended, such as the
  // closing OUTCOME line.
  run.output += QString::fromUtf8(helper.readAllStandardOutput());
  return run;
}

// A data folder with old data, old images and a preferences file, and a prepared restore of
// `source`; three older set-aside files lie in the restore area, for the retention to thin out.
void prepareRestore(const QString& folder, bool rollback, const testing::SourceArchive& source) {
  // A failed ASSERT returns from this function only; the test that called it goes on unless it
  // asks for HasFatalFailure.
  const RestoreLayout layout(folder);
  auto preferences = std::make_shared<PreferencesStore>(std::make_shared<PreferencesPlugin>([folder] { return folder; }));
  // The old value of the one preference the tests follow. The candidate below carries another
  // value for the same key, so reading it later shows whether the preferences were applied.
  preferences->setString(QStringLiteral("cafeName"), QStringLiteral("قبل"));
  auto live = AppDatabase::overFile(layout.databaseFile());
  testing::onWorker(*live, [](AppDatabase& db) { (void)db.userVersion(); });
  testing::addProducts(*live, layout, kCrashOldProducts, 1, QStringLiteral("old"));
  auto lock = std::make_shared<BackupOperationLock>();
  auto store = std::make_shared<PendingRestoreStore>(layout);
  auto clock = std::make_shared<test::FakeClock>();
  RestoreCoordinator coordinator(layout, lock, store, std::make_shared<RestoreCandidateValidator>(layout, clock), {},
                                 preferences, live, clock);
  auto candidate = await(coordinator.review(source.archive(), std::nullopt));
  ASSERT_TRUE(candidate.hasValue());
  // A copy, so that the preferences and the counts can be changed before the restore is prepared.
  RestoreCandidate chosen = *candidate.value();
  chosen.preferences = {{QStringLiteral("cafeName"), QStringLiteral("بعد")}};
  // A first table with n rows is now expected to have n + 1. Preparing still succeeds, and the
  // mismatch comes out only in the start-up run, after the copy was promoted, which forces the
  // rollback.
  if (rollback) chosen.rowCounts.front().second += 1;
  ASSERT_TRUE(await(coordinator.prepare(chosen, DateTime::local(2026, 3, 15, 9, 0), std::nullopt)).hasValue());
  // Work under the lock has to end before the database it may use is closed.
  lock->waitForIdle();
  live->close();
  // The killed-write test looks for a `-journal` file beside the database; SQLite makes one in
  // rollback-journal mode, not in WAL mode.
  requireDeleteJournal(layout.databaseFile());
  // The files get ages of one, two and three days, so their order by modification time is clear.
  // With three of them, thinning to two has something to remove.
  for (int i = 1; i <= 3; ++i) {
    const QString old = QDir(layout.restoreDirectory()).filePath(QStringLiteral("aside-older-%1.db").arg(i));
    testing::writeBytes(old, "old");
    // Qt sets a file time only on an open file, hence the handle after the bytes are written.
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-i), QFileDevice::FileModificationTime));
  }
}

struct Scenario {
  // Becomes the suffix of the test's name, so it must be a valid and unique GoogleTest name part.
  const char* name;
  bool rollback;  // the marker's counts are off by one, so the restored copy fails its checks
  // Each entry must equal a name the restore passes to its step hook. With a misspelt one the
  // helper runs to its end and the test fails with "the step was not reached".
  std::vector<const char*> steps;
};

class RestoreCrashTest : public ::testing::TestWithParam<Scenario> {
 protected:
  static const testing::SourceArchive& source() {
    // Built on first use and then shared, so the archive is made once although every step prepares
    // a folder of its own.
    static const testing::SourceArchive archive(kCrashRestoredProducts, 3);
    return archive;
  }

  void prepare(const QString& folder, bool rollback) { prepareRestore(folder, rollback, source()); }
};

// Each step goes through three helper runs: one killed at the step, one that must finish the work,
// and one that must find nothing to do. The folder is new each time because the second run uses up
// the prepared restore.
TEST_P(RestoreCrashTest, AKillAtAnyStepEndsInTheOldOrTheRestoredDataWithAgreeingLogAndOutcome) {
  const Scenario& scenario = GetParam();
  for (const char* step : scenario.steps) {
    SCOPED_TRACE(step);
    testing::TempDataFolder folder;
    const RestoreLayout layout(folder.path());
    prepare(folder.path(), scenario.rollback);

    const HelperRun killed = runHelper(folder.path(), QString::fromLatin1(step));
    ASSERT_TRUE(killed.killed) << "the step was not reached: " << killed.output.toStdString();
    // What a kill inside an atomic replacement leaves: the hidden draft beside the file.
    const QString draftId = QStringLiteral("0b1c2d3e-4f50-4617-8899-aabbccddeeff");
    // The kills land on hook calls, between replacements, so these drafts are planted by hand. The
    // prefix check further down covers all three names.
    const QStringList drafts{QStringLiteral(".recovery-%1.txt.tmp-Ab12Cd").arg(draftId),
                             QStringLiteral(".prefs-%1.json.tmp-x9Y8z7").arg(draftId),
                             QStringLiteral(".restore-outcome.json.tmp-QwErTy")};
    for (const QString& draft : drafts) testing::writeBytes(QDir(layout.restoreDirectory()).filePath(draft), "{}");
    // A run killed at "marker-deleted" or later printed no OUTCOME line and never reached the
    // helper's clearing of the recorded outcome, so this run must still report it.
    const HelperRun start = runHelper(folder.path(), QStringLiteral("none"));
    ASSERT_TRUE(start.output.startsWith(QLatin1String("OUTCOME "))) << start.output.toStdString();
    // "OUTCOME RESTORE_SUCCEEDED 0" splits into the word, the code and the hard-stop flag; the
    // size check guards the indexing below.
    const QStringList outcome = start.output.trimmed().split(QLatin1Char(' '));
    ASSERT_EQ(outcome.size(), 3);
    EXPECT_EQ(outcome[2], QStringLiteral("0")) << "start-up blocked";

    // The data is one of the two, whole, and the outcome says which.
    ASSERT_TRUE(QFileInfo::exists(layout.databaseFile()));
    EXPECT_EQ(integrityProblem(layout.databaseFile()), std::nullopt);
    const int64_t products = productsIn(layout.databaseFile());
    auto preferences = std::make_shared<PreferencesStore>(std::make_shared<PreferencesPlugin>([&] { return folder.path(); }));
    QFile logFile(layout.restoreLogFile());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(logFile.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A kill after "logged" must not make the second run append its own line for the same restore.
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    const auto line = parseJson(lines.front());
    if (scenario.rollback) {
      EXPECT_EQ(products, kCrashOldProducts);
      EXPECT_NE(outcome[1], QStringLiteral("RESTORE_SUCCEEDED"));
      EXPECT_EQ((*line)["outcome"], "failed");
      // The test does not fix which failure code it is, only that the log and the start-up report
      // name the same one.
      EXPECT_EQ(QString::fromStdString((*line)["code"].get<std::string>()), outcome[1]);
      EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), QStringLiteral("قبل"));
    } else {
      EXPECT_EQ(products, kCrashRestoredProducts);
      EXPECT_EQ(outcome[1], QStringLiteral("RESTORE_SUCCEEDED"));
      EXPECT_EQ((*line)["outcome"], "succeeded");
      EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), QStringLiteral("بعد"));
      // One old image plus the three from the archive: restoring adds images and leaves the old
      // one in place.
      EXPECT_EQ(QDir(layout.productImagesDirectory()).entryList(QDir::Files).size(), 1 + 3);
    }
    // Nothing of the restore is left behind, and its retention has run.
    const QStringList left = testing::restoreAreaEntries(layout);
    for (const QString& entry : left) {
      // Names are matched from their start, so ".recovery-" catches the hidden drafts while an
      // entry beginning with "recovery-" may stay.
      for (const char* prefix : {"staged-", "prefs-", "promoted-", "pending-restore", ".scratch-", ".candidate-", ".recovery-",
                                 ".prefs-", ".restore-outcome"}) {
        EXPECT_FALSE(entry.startsWith(QLatin1String(prefix))) << entry.toStdString();
      }
    }
    // A committed restore keeps no copy of the replaced file; a rolled-back one made it live again.
    // The older set-aside files are thinned to two either way.
    EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^aside-.*\\.db$"))),
              left.filter(QRegularExpression(QStringLiteral("^aside-older-[0-9]\\.db$"))))
        << left.join(QLatin1Char(' ')).toStdString();
    if (!scenario.rollback) {
      EXPECT_EQ(left.filter(QRegularExpression(QStringLiteral("^aside-.*\\.db$"))).size(), 2) << left.join(QLatin1Char(' ')).toStdString();
    }
    // And the start after that has nothing left to do.
    EXPECT_EQ(runHelper(folder.path(), QStringLiteral("none")).output.trimmed(), QStringLiteral("OUTCOME none 0"));
  }
}

// The two lists share one step, "preferences-applied". After it the restore list goes on to
// "checked", while the rollback list follows the undoing of the promotion.
INSTANTIATE_TEST_SUITE_P(
    Steps, RestoreCrashTest,
    ::testing::Values(Scenario{"restore", false,
                               {"resolved", "recovery-archive", "recovery-note", "media-installed", "aside", "promoted",
                                "promoted-flag", "preferences-snapshot", "preferences-applied", "checked", "logged", "audited", "outcome-recorded",
                                "marker-deleted", "aside-removed", "cleaned"}},
                      Scenario{"rollback", true,
                               {"preferences-applied", "rollback-failed-aside", "rollback-live-back", "rollback-logged",
                                "rollback-done"}}),
    [](const auto& info) { return std::string(info.param.name); });


// The first 8 bytes of a journal that SQLite plays back.
bool hasJournalMagic(const QString& journal) {
  // A missing or unreadable journal counts as having no magic, and so does one under 8 bytes,
  // since the read then returns less than is compared.
  QFile file(journal);
  if (!file.open(QIODevice::ReadOnly)) return false;
  return file.read(8) == QByteArray::fromHex("d9d505f920a163d7");
}

// The program killed in the middle of a write after the restore was prepared: the next start
// still writes its recovery point and restores, whatever journal the write left.
TEST(RestoreAfterAKilledWrite, AJournalSQLiteWouldNotPlayBackNoLongerBlocksTheRecoveryPoint) {
  static const testing::SourceArchive source(kCrashRestoredProducts, 3);
  const struct {
    const char* mode;
    bool hot;  // the journal has its header: SQLite rolls it back when the file is opened
  } cases[] = {{"hold-write", false}, {"hold-spill", true}};
  // Both modes leave an uncommitted product row. "hold-spill" also inserts 400 blobs of 3000
  // bytes, about 1.2 MB against a cache of 2 pages, which pushes uncommitted pages into the
  // database file itself.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    testing::TempDataFolder folder;
    const RestoreLayout layout(folder.path());
    prepareRestore(folder.path(), false, source);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());

    ASSERT_TRUE(runHelper(folder.path(), QString::fromLatin1(c.mode)).killed);
    const QString journal = layout.databaseFile() + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo::exists(journal));
    // Proves that the kill left the kind of journal this case is about; otherwise both cases could
    // pass while testing the same state.
    EXPECT_EQ(hasJournalMagic(journal), c.hot);

    const HelperRun start = runHelper(folder.path(), QStringLiteral("none"));
    EXPECT_EQ(start.output.trimmed(), QStringLiteral("OUTCOME RESTORE_SUCCEEDED 0"));
    // SQLite ties a journal to a database by its file name, so one left here could be played back
    // into the restored file.
    EXPECT_FALSE(QFileInfo::exists(journal));
    EXPECT_EQ(productsIn(layout.databaseFile()), kCrashRestoredProducts);

    // The recovery point holds the data as it was before the killed write began.
    QFile logFile(layout.restoreLogFile());
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const auto line = parseJson(QString::fromUtf8(logFile.readAll()).trimmed());
    ASSERT_TRUE(line && (*line)["recoveryArchive"].is_string());
    const QString recovered = folder.file(QStringLiteral("recovered.db"));
    const DecodeResult decoded =
        decodeBackupArchiveToFile(QString::fromStdString((*line)["recoveryArchive"].get<std::string>()), std::nullopt, recovered);
    ASSERT_TRUE(std::holds_alternative<DecodedArchive>(decoded));
    SqliteConnection copy(recovered, true);
    // A surviving 'killed-write' row would make this 3.
    EXPECT_EQ(copy.select("SELECT COUNT(*) FROM products").front().at(0).toInt(), kCrashOldProducts);
    // In the "hold-spill" case pages of this transaction were already in the file, so the table is
    // absent only if the journal was rolled back before the copy was taken.
    EXPECT_EQ(copy.select("SELECT COUNT(*) FROM sqlite_master WHERE name = 'spill'").front().at(0).toInt(), 0);
  }
}

// Every entry below `folder` whose path (relative to it) matches `pattern`.
QStringList entriesMatching(const QString& folder, const QRegularExpression& pattern) {
  QStringList found;
  // Hidden entries have to be listed, because the leftovers looked for, such as ".scratch-", begin
  // with a dot.
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    // Relative paths let a pattern anchor on a subfolder, as "^restore/" does, wherever the
    // temporary folder lies.
    const QString relative = QDir(folder).relativeFilePath(it.next());
    if (pattern.match(relative).hasMatch()) found << relative;
  }
  return found;
}

// Starts the helper in `mode` and kills it as soon as a file matching `pattern` exists; false
// when the helper finished first.
bool killWhenPresent(const QString& folder, const QStringList& mode, const QRegularExpression& pattern) {
  QProcess helper;
  helper.setProgram(QStringLiteral(ORVANTA_RESTORE_CRASH_HELPER));
  helper.setArguments(QStringList{folder} + mode);
  helper.start();
  if (!helper.waitForStarted(10'000)) return false;
  // Polls the folder, since the backup and review modes print nothing until they are done. The 1
  // ms wait at the end of each round also lets QProcess notice that the helper has finished.
  while (helper.state() != QProcess::NotRunning) {
    if (!entriesMatching(folder, pattern).isEmpty()) {
      ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
      helper.waitForFinished(10'000);
      return true;
    }
    helper.waitForFinished(1);
  }
  return false;
}

TEST(InterruptedBackupWork, TheNextStartRemovesWhatAKilledBackupOrReviewLeftAndKeepsPublishedArchives) {
  const struct {
    const char* name;
    QStringList mode;
    const char* leftover;  // what the killed work had written
  } cases[] = {
      {"backup while its copy is written", {"backup"}, "^restore/\\.scratch-[^/]+/snapshot\\.db$"},
      {"backup while its archive is written", {"backup"}, "^backups/\\.orvanta-backup-[^/]+\\.qorb\\.tmp$"},
      {"review while its candidate is decoded", {"review"}, "^restore/\\.candidate-[^/]+/candidate\\.db$"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDataFolder folder;
    const RestoreLayout layout(folder.path());
    {
      auto live = AppDatabase::overFile(layout.databaseFile());
      testing::onWorker(*live, [](AppDatabase& db) { (void)db.userVersion(); });
      // 20,000 products make the copying and decoding last long enough for the polling to catch
      // the temporary file.
      testing::addProducts(*live, layout, 20'000, 1, QStringLiteral("big"));
      live->close();
    }
    // This finished backup serves twice: as the archive to review, and as the published file that
    // the clean-up must leave alone.
    ASSERT_TRUE(runHelper(folder.path(), QStringLiteral("backup")).output.contains(QLatin1String("BACKUP ok")));
    const QStringList published = entriesMatching(folder.path(), QRegularExpression(QStringLiteral("^backups/orvanta-backup-.*\\.qorb$")));
    ASSERT_EQ(published.size(), 1);
    const QString archive = QDir(folder.path()).filePath(published.front());
    const QString archiveHash = sha256OfFile(archive);
    QStringList mode = c.mode;
    if (mode.front() == QLatin1String("review")) mode << archive;

    const QRegularExpression leftover(QString::fromLatin1(c.leftover));
    bool killed = false;
    // The helper can finish between two polls, so a miss is tried again. A missed backup runs to
    // its end and may publish another archive; the checks below follow the first one by its path.
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) killed = killWhenPresent(folder.path(), mode, leftover);
    ASSERT_TRUE(killed) << "the work always finished before its file was seen";
    // The work may have renamed or removed the file between the sighting and the kill; without a
    // leftover the clean-up check would prove nothing.
    ASSERT_FALSE(entriesMatching(folder.path(), leftover).isEmpty());

    // No restore was prepared in this folder, so the start has to clean up without reporting an
    // outcome.
    EXPECT_EQ(runHelper(folder.path(), QStringLiteral("none")).output.trimmed(), QStringLiteral("OUTCOME none 0"));
    // Wider than the case's own pattern: it covers all three kinds of leftover, and staged files
    // as well.
    const QRegularExpression anyLeftover(QStringLiteral("(^|/)\\.(scratch|candidate)-|\\.qorb\\.tmp$|^restore/staged-"));
    EXPECT_EQ(entriesMatching(folder.path(), anyLeftover), QStringList());
    // The published archive and the live database are untouched.
    EXPECT_EQ(sha256OfFile(archive), archiveHash);
    EXPECT_EQ(integrityProblem(layout.databaseFile()), std::nullopt);
    EXPECT_EQ(productsIn(layout.databaseFile()), 20'000);
  }
}

}  // namespace
}  // namespace orvanta
