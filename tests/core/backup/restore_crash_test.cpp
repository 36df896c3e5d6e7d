#include "core/backup/database_file_ops.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_fixture.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "plugins/preferences_plugin.h"
#include "support/await_future.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <csignal>
#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;
using testing::productsIn;

constexpr int kCrashOldProducts = 2;
constexpr int kCrashRestoredProducts = 5;

struct HelperRun {
  QString output;
  bool killed = false;
};

// Runs the helper; with a step, kills it with SIGKILL as soon as it reports that step.
HelperRun runHelper(const QString& folder, const QString& step) {
  QProcess helper;
  helper.setProgram(QStringLiteral(ORVANTA_RESTORE_CRASH_HELPER));
  helper.setArguments({folder, step});
  helper.start();
  if (!helper.waitForStarted(10'000)) return {};
  HelperRun run;
  while (helper.state() != QProcess::NotRunning) {
    helper.waitForReadyRead(200);
    run.output += QString::fromUtf8(helper.readAllStandardOutput());
    if (run.output.contains(QStringLiteral("AT ") + step + QLatin1Char('\n'))) {
      ::kill(static_cast<pid_t>(helper.processId()), SIGKILL);
      helper.waitForFinished(10'000);
      run.killed = true;
      return run;
    }
  }
  run.output += QString::fromUtf8(helper.readAllStandardOutput());
  return run;
}

struct Scenario {
  const char* name;
  bool rollback;  // the marker's counts are off by one, so the restored copy fails its checks
  std::vector<const char*> steps;
};

class RestoreCrashTest : public ::testing::TestWithParam<Scenario> {
 protected:
  static const testing::SourceArchive& source() {
    static const testing::SourceArchive archive(kCrashRestoredProducts, 3);
    return archive;
  }

  // A data folder with old data, old images and a preferences file, and a prepared restore.
  void prepare(const QString& folder, bool rollback) {
    const RestoreLayout layout(folder);
    auto preferences = std::make_shared<PreferencesStore>(std::make_shared<PreferencesPlugin>([folder] { return folder; }));
    preferences->setString(QStringLiteral("cafeName"), QStringLiteral("قبل"));
    auto live = AppDatabase::overFile(layout.databaseFile());
    testing::onWorker(*live, [](AppDatabase& db) { (void)db.userVersion(); });
    testing::addProducts(*live, layout, kCrashOldProducts, 1, QStringLiteral("old"));
    auto lock = std::make_shared<BackupOperationLock>();
    auto store = std::make_shared<PendingRestoreStore>(layout);
    auto clock = std::make_shared<test::FakeClock>();
    RestoreCoordinator coordinator(layout, lock, store, std::make_shared<RestoreCandidateValidator>(layout, clock), {},
                                   preferences, live, clock);
    auto candidate = await(coordinator.review(source().archive(), std::nullopt));
    ASSERT_TRUE(candidate.hasValue());
    RestoreCandidate chosen = *candidate.value();
    chosen.preferences = {{QStringLiteral("cafeName"), QStringLiteral("بعد")}};
    if (rollback) chosen.rowCounts.front().second += 1;
    ASSERT_TRUE(await(coordinator.prepare(chosen, DateTime::local(2026, 3, 15, 9, 0), std::nullopt)).hasValue());
    lock->waitForIdle();
    live->close();
    requireDeleteJournal(layout.databaseFile());
  }
};

TEST_P(RestoreCrashTest, AKillAtAnyStepEndsInTheOldOrTheRestoredDataWithAgreeingLogAndOutcome) {
  const Scenario& scenario = GetParam();
  for (const char* step : scenario.steps) {
    SCOPED_TRACE(step);
    testing::TempDataFolder folder;
    const RestoreLayout layout(folder.path());
    prepare(folder.path(), scenario.rollback);

    const HelperRun killed = runHelper(folder.path(), QString::fromLatin1(step));
    ASSERT_TRUE(killed.killed) << "the step was not reached: " << killed.output.toStdString();
    const HelperRun start = runHelper(folder.path(), QStringLiteral("none"));
    ASSERT_TRUE(start.output.startsWith(QLatin1String("OUTCOME "))) << start.output.toStdString();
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
    ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
    const auto line = parseJson(lines.front());
    if (scenario.rollback) {
      EXPECT_EQ(products, kCrashOldProducts);
      EXPECT_NE(outcome[1], QStringLiteral("RESTORE_SUCCEEDED"));
      EXPECT_EQ((*line)["outcome"], "failed");
      EXPECT_EQ(QString::fromStdString((*line)["code"].get<std::string>()), outcome[1]);
      EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), QStringLiteral("قبل"));
    } else {
      EXPECT_EQ(products, kCrashRestoredProducts);
      EXPECT_EQ(outcome[1], QStringLiteral("RESTORE_SUCCEEDED"));
      EXPECT_EQ((*line)["outcome"], "succeeded");
      EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), QStringLiteral("بعد"));
      EXPECT_EQ(QDir(layout.productImagesDirectory()).entryList(QDir::Files).size(), 1 + 3);
    }
    // And the start after that has nothing left to do.
    EXPECT_EQ(runHelper(folder.path(), QStringLiteral("none")).output.trimmed(), QStringLiteral("OUTCOME none 0"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, RestoreCrashTest,
    ::testing::Values(Scenario{"restore", false,
                               {"resolved", "recovery-archive", "recovery-note", "media-installed", "aside", "promoted",
                                "promoted-flag", "preferences-snapshot", "preferences-applied", "checked", "logged", "audited", "outcome-recorded",
                                "marker-deleted", "cleaned"}},
                      Scenario{"rollback", true,
                               {"preferences-applied", "rollback-failed-aside", "rollback-live-back", "rollback-logged",
                                "rollback-done"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orvanta
