/*
 * Checks what the user sees of a pending restore during start-up, from the raw progress reading up
 * to the window. The first two tests cover the mapping of a reading to text, step and percent, and
 * how RestoreProgress turns bytes or a file size into a fraction. The last one runs startOrvanta
 * with a restore held open by a promise: the test writes stages into the RestoreProgress the gate
 * was given, and the screen picks them up through the event loop, which is why its checks retry.
 */
#include "core/backup/app_instance_lock.h"
#include "core/backup/restore_layout.h"
#include "core/backup/restore_progress.h"
#include "core/config/preferences_store.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "main/restore_progress_screen.h"
#include "main/startup.h"

#include "support/fake_platform_channels.h"
#include "support/screenshot.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QPromise>
#include <QTest>

namespace orvanta {
namespace {

// A label that is missing, hidden or empty reads as an empty string. Visibility is judged relative
// to the screen, so the result does not depend on whether the window around it is shown.
QString shown(const QWidget& screen, const QString& key) {
  const auto* text = screen.findChild<AppText*>(key);
  return text && text->isVisibleTo(&screen) ? text->text() : QString();
}

// The file is flushed and closed when the function returns, so its size on disk is then exactly
// the number of bytes asked for. Missing parent folders are made first.
void writeFile(const QString& path, qsizetype bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(QByteArray(bytes, 'x'));
}

TEST(RestoreProgressView, EachStageSaysWhatRunsAndTheCopyShowsHowFarItCame) {
  struct Row {
    RestoreProgressReading reading;
    RestoreProgressView view;
  };
  // The three recovery stages share step 0 and one percentage. The copy fills 0 to 50, so a
  // fraction of 0.5 gives 25; the archive fills 50 to 90; the check stays at 90. A copy without a
  // fraction counts as 0, while the swap, check and rollback stages show no percentage.
  const Row rows[] = {
      {{RestoreStartStage::preparing, std::nullopt}, {QStringLiteral("جارٍ التحضير للاستعادة..."), 0, std::nullopt}},
      {{RestoreStartStage::recoveryCopy, std::nullopt}, {QStringLiteral("جارٍ نسخ بياناتك الحالية..."), 0, 0}},
      {{RestoreStartStage::recoveryCopy, 0.5}, {QStringLiteral("جارٍ نسخ بياناتك الحالية..."), 0, 25}},
      {{RestoreStartStage::recoveryArchive, 0.0}, {QStringLiteral("جارٍ كتابة نسخة الأمان..."), 0, 50}},
      {{RestoreStartStage::recoveryArchive, 1.0}, {QStringLiteral("جارٍ كتابة نسخة الأمان..."), 0, 90}},
      {{RestoreStartStage::recoveryCheck, std::nullopt}, {QStringLiteral("جارٍ التحقق من نسخة الأمان..."), 0, 90}},
      {{RestoreStartStage::swap, std::nullopt}, {QStringLiteral("جارٍ تبديل ملف البيانات..."), 1, std::nullopt}},
      {{RestoreStartStage::check, std::nullopt}, {QStringLiteral("جارٍ فحص البيانات المستعادة..."), 2, std::nullopt}},
      {{RestoreStartStage::rollback, std::nullopt},
       {QStringLiteral("تعذّر إكمال الاستعادة. جارٍ إرجاع بياناتك كما كانت..."), 2, std::nullopt}},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(restoreProgressView(row.reading), row.view) << static_cast<int>(row.reading.stage);
  }
}

TEST(RestoreProgress, AStageMeasuresCountedBytesOrTheGrowthOfAFile) {
  testing::TempDataFolder folder;
  RestoreProgress progress;
  EXPECT_EQ(progress.read(), (RestoreProgressReading{RestoreStartStage::preparing, std::nullopt}));
  // 50 of 200 counted bytes make 0.25.
  progress.enter(RestoreStartStage::recoveryArchive, 200);
  progress.advance(50);
  EXPECT_EQ(progress.read(), (RestoreProgressReading{RestoreStartStage::recoveryArchive, 0.25}));
  progress.advance(500);  // never past the end
  EXPECT_EQ(progress.read().fraction, 1.0);
  const QString copy = folder.file(QStringLiteral("copy.db"));
  // Given a path, the stage measures the size of that file against the total: 100 of 400 bytes
  // make 0.25. Entering a stage also drops the earlier count, so the fraction starts at 0 again.
  progress.enter(RestoreStartStage::recoveryCopy, 400, copy);
  EXPECT_EQ(progress.read().fraction, 0.0);  // not yet made
  writeFile(copy, 100);
  EXPECT_EQ(progress.read().fraction, 0.25);
  // A stage entered without a total has no fraction at all, which is different from a fraction of
  // 0.
  progress.enter(RestoreStartStage::swap);
  EXPECT_EQ(progress.read(), (RestoreProgressReading{RestoreStartStage::swap, std::nullopt}));
}

// The relaunched program shows the restore's window at once and keeps it, moving, while the
// restore runs off the user-interface thread; the screen the start ends on replaces it.
TEST(RestoreStartWindow, ShowsTheRestoreWhileItRunsThenTheScreenTheStartEndsOn) {
  testing::TempDataFolder folder;
  // The marker is what makes the restore pending, so it must exist before the start begins.
  writeFile(RestoreLayout(folder.path()).markerFile(), 2);
  StartupGates gates = StartupGates::standard();
  gates.resolveDataFolder = [&] { return folder.path(); };
  gates.openPreferences = [] {
    return QtFuture::makeReadyFuture(std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>()));
  };
  // Started in the gate but finished by the test, the promise keeps the restore running for as
  // long as the checks below need.
  auto restore = std::make_shared<QPromise<RestoreBoot>>();
  std::shared_ptr<RestoreProgress> progress;
  gates.applyPendingRestore = [&](const QString&, std::shared_ptr<PreferencesStore>, std::shared_ptr<RestoreProgress> given) {
    progress = std::move(given);
    restore->start();
    return restore->future();
  };
  QMainWindow window;
  QStringList screens;
  startOrvanta(window, {QStringLiteral("--orvanta-relaunch")}, [&](const QString& screen) { screens << screen; }, gates);
  // Shown before the lock is even taken.
  ASSERT_EQ(screens, QStringList{QStringLiteral("restore-progress")});
  EXPECT_TRUE(window.isVisible());
  auto* screen = qobject_cast<RestoreProgressScreen*>(window.centralWidget());
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(shown(*screen, QStringLiteral("restore-progress-title")), QStringLiteral("جارٍ استعادة النسخة الاحتياطية"));
  EXPECT_EQ(shown(*screen, QStringLiteral("restore-progress-status")), QStringLiteral("جارٍ التحضير للاستعادة..."));
  // The gate runs later, from the event loop, and the stages can be entered only once it has
  // handed over the progress object.
  QTRY_VERIFY(progress != nullptr);

  const QString copy = folder.file(QStringLiteral("restore/.scratch-abc123/snapshot.db"));
  // 740 of 1000 bytes is 0.74 of the copy, and the copy is half of the scale, so the bar shows 37.
  progress->enter(RestoreStartStage::recoveryCopy, 1000, copy);
  writeFile(copy, 740);
  QTRY_COMPARE(shown(*screen, QStringLiteral("restore-progress-percent")), formatPercent(37));
  EXPECT_EQ(screen->findChild<LinearProgress*>(QStringLiteral("restore-progress-bar"))->value(), 37);
  EXPECT_EQ(shown(*screen, QStringLiteral("restore-progress-status")), QStringLiteral("جارٍ نسخ بياناتك الحالية..."));
  window.resize(1366, 768);
  testing::saveScreenshot(&window, QStringLiteral("restore_start_copy_1366"), QSize(1366, 768));
  testing::saveScreenshot(&window, QStringLiteral("restore_start_copy_narrow"), QSize(390, 700));

  // The check is step 2: steps 0 and 1 gain the done suffix, step 2 does not, and the percentage
  // disappears.
  progress->enter(RestoreStartStage::check);
  QTRY_COMPARE(shown(*screen, QStringLiteral("restore-progress-status")), QStringLiteral("جارٍ فحص البيانات المستعادة..."));
  EXPECT_EQ(shown(*screen, QStringLiteral("restore-progress-percent")), QString());
  EXPECT_TRUE(shown(*screen, QStringLiteral("restore-progress-step-0")).endsWith(QStringLiteral(" — تم")));
  EXPECT_TRUE(shown(*screen, QStringLiteral("restore-progress-step-1")).endsWith(QStringLiteral(" — تم")));
  EXPECT_FALSE(shown(*screen, QStringLiteral("restore-progress-step-2")).endsWith(QStringLiteral(" — تم")));
  testing::saveScreenshot(&window, QStringLiteral("restore_start_check_1366"), QSize(1366, 768));

  // The third value is the hard stop, so the start ends on the failure screen. The result alone
  // does not finish the future; finish() does.
  restore->addResult(RestoreBoot{nullptr, std::nullopt, true});
  restore->finish();
  QTRY_COMPARE(screens.last(), QStringLiteral("failure:تعذّرت الاستعادة"));
  // Retried, because the replaced screen may be deleted only when control returns to the event
  // loop.
  QTRY_VERIFY(window.findChild<RestoreProgressScreen*>() == nullptr);
  // The lock belongs to the process, and a later test in this program could not take it while it
  // is held.
  AppInstanceLock::releaseForTesting();
}

}  // namespace
}  // namespace orvanta
