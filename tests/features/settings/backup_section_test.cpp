/*
 * Drives the backup section of the settings page and its dialogs as a user would, with clicks and
 * typed text, over the real backup objects of a temporary data folder. The fixtures build on each
 * other: the host fixture supplies service, lock, clock and layout, the section fixture adds a
 * window and scripted answers for the pickers, the permission check and the restart, and the
 * restore fixture adds waiting for dialogs. A test sets an answer before the click that needs it,
 * then waits on the cubit's state or on a dialog before it checks texts, preferences and files on
 * disk.
 */
#include "core/backup/backup_messages.h"
#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_preferences.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/compact_card.h"
#include "features/settings/presentation/cubit/backup_cubit.h"
#include "features/settings/presentation/widgets/backup_dialogs.h"
#include "features/settings/presentation/widgets/backup_section.h"

#include "features/settings/backup_test_host.h"
#include "support/await_future.h"
#include "support/fake_clock.h"
#include "support/fake_platform_channels.h"
#include "support/screenshot.h"
#include "support/temp_data_folder.h"

#include <QCheckBox>
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPromise>
#include <QSemaphore>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;

class BackupSectionTest : public testing::BackupFixture {
 protected:
  void SetUp() override {
    BackupFixture::SetUp();
    testing::showCashierWindow(window);
  }
  void TearDown() override {
    // The section goes first because its cubit shares the service, scheduler and coordinator whose
    // database the base closes next. Deleting a child also takes it out of its parent, so `window`
    // does not delete it again, and a test that never showed a section deletes null, which does
    // nothing.
    delete section;
    BackupFixture::TearDown();
  }

  // Each call gives a fresh cubit over the same shared backup objects, so a second cubit sees what
  // an earlier one left on disk and in the preferences. The permission answer is already finished
  // when the cubit gets it, and it reads `mayChange` at that moment, so a test can change the
  // right while a section is open.
  std::shared_ptr<BackupCubit> newCubit() {
    return std::make_shared<BackupCubit>(BackupCubit::Dependencies{
        service, preferences, scheduler, layout, clock, [this] { return QtFuture::makeReadyFuture(mayChange); },
        [this] {
          // The promise stays in the fixture, so the future handed out remains unfinished and the
          // relaunching stage can be inspected until the test adds a result and finishes it.
          relaunchAnswer = std::make_shared<QPromise<bool>>();
          relaunchAnswer->start();
          return relaunchAnswer->future();
        },
        coordinator});
  }

  // The section in a settings card in the 1366×768 window, as the settings page shows it.
  BackupSection* showSection() {
    // The lambdas read the fixture's fields when they are called, so the chosen paths may change
    // after the section is shown, while `autoBackup` is copied here and must be set before. The
    // call overwrites `section` without deleting the old one: a test that shows it twice deletes
    // the first itself.
    BackupSection::Inputs inputs;
    inputs.autoBackupEnabled = autoBackup;
    inputs.onAutoBackupChanged = [this](bool on) { toggles.push_back(on); };
    // Recording the start folder lets a test prove both that the picker was opened and where. An
    // unset choice is the same nullopt the platform picker function returns when nothing was
    // chosen.
    inputs.pickDirectory = [this](const QString& startIn) {
      pickedFrom = startIn;
      return QtFuture::makeReadyFuture(chosenFolder);
    };
    inputs.pickBackupFile = [this](const QString& startIn) {
      pickedFrom = startIn;
      return QtFuture::makeReadyFuture(chosenArchive);
    };
    // This id has to reach the marker of a prepared restore, where the restore flow test looks for
    // it.
    inputs.signedInUserId = [] { return std::optional<QString>(QStringLiteral("owner-1")); };
    section = new BackupSection(newCubit(), std::move(inputs));
    auto* page = new QWidget(&window);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(24, 20, 24, 24);
    auto* card = new CompactCard(section, QStringLiteral("النسخ الاحتياطي"), QMargins(16, 16, 16, 16));
    // The margins leave 1366 - 24 - 24 = 1318 pixels, so the cap decides: the card gets at most
    // 760 and sits at the leading edge, which is the right one in this right-to-left window.
    card->setMaximumWidth(760);
    column->addWidget(card, 0, Qt::AlignTop | Qt::AlignLeading);
    column->addStretch(1);
    // The window has no layout of its own, so the page is sized by hand. It also needs its own
    // show(), because a child added to a window that is already visible stays hidden.
    page->setGeometry(window.rect());
    page->show();
    QApplication::processEvents();
    return section;
  }

  template <class T = QWidget>
  T* find(const char* key) const {
    // Matches object name and type together, and only below the section, so dialogs need another
    // lookup. Hidden widgets are found as well: a null result means that the widget does not
    // exist, not that it is merely invisible.
    return section->findChild<T*>(QString::fromLatin1(key));
  }
  // A missing text reads as an empty string, so a comparison with real wording fails cleanly
  // instead of crashing. For the same reason an empty result does not prove that the line exists.
  QString textOf(const char* key) const {
    auto* text = find<AppText>(key);
    return text ? text->text() : QString();
  }
  QString rowValue(const char* key) const {
    auto* row = find<BackupDetailRow>(key);
    return row ? row->valueText()->text() : QString();
  }
  void shoot(const QString& name) {
    // Handling one batch of events can post more, such as a layout request after a text change, so
    // several rounds run before the picture is taken.
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    testing::saveScreenshot(&window, name, QSize(1366, 768));
  }

  QWidget window;
  BackupSection* section = nullptr;
  bool mayChange = true;
  bool autoBackup = true;
  std::optional<QString> chosenFolder;
  std::optional<QString> chosenArchive;
  QString pickedFrom;
  std::vector<bool> toggles;
  // Null until a cubit asks for a restart, so a test clicks the restart button before it touches
  // this.
  std::shared_ptr<QPromise<bool>> relaunchAnswer;
};

// The desktop pickers: archives of both extensions and folders, each confirmed with "اختيار".
TEST(BackupPickersTest, TheArchiveAndFolderPickersAskThePlatformWithTheirTypesAndConfirmLabel) {
  // The fake goes into the process-wide channel registry. The local `Reset` takes it out again
  // when the scope ends, so tests that run later in the same process do not get it.
  auto files = std::make_shared<testing::FakeFileSelectionChannel>();
  PlatformChannels::instance().installForTesting(files);
  struct Reset {
    ~Reset() { PlatformChannels::instance().resetForTesting(); }
  } reset;
  files->chosen = QStringLiteral("/backups/orvanta-backup-20260314-100000.qorb");
  EXPECT_EQ(pickBackupFileWithPlatform(QStringLiteral("/backups")).result(), files->chosen);
  EXPECT_EQ(files->lastTypeLabel, QStringLiteral("Orvanta"));
  EXPECT_EQ(files->lastExtensions, (QStringList{QStringLiteral("qorb"), QStringLiteral("kwzel")}));
  EXPECT_EQ(files->lastInitialDirectory, QStringLiteral("/backups"));
  EXPECT_EQ(files->lastAcceptLabel, QStringLiteral("اختيار"));

  // With no choice from the platform the picker still finishes, with nullopt instead of an empty
  // path.
  files->chosen.reset();
  EXPECT_EQ(pickBackupDirectoryWithPlatform(QStringLiteral("/media/usb")).result(), std::nullopt);
  EXPECT_EQ(files->lastInitialDirectory, QStringLiteral("/media/usb"));
}

TEST_F(BackupSectionTest, WithoutABackupTheNoticeAsksForOneAndNoFileNameIsShown) {
  showSection();
  auto* notice = find<BackupNotice>("backup-stale-notice");
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->titleText()->text(), QStringLiteral("لم تُنشأ أي نسخة احتياطية حتى الآن"));
  EXPECT_EQ(rowValue("backup-last-backup-row"), QStringLiteral("لا توجد"));
  // The row is left out altogether when there is no file to name, rather than shown empty.
  EXPECT_EQ(find("backup-file-name-row"), nullptr);
  EXPECT_EQ(rowValue("backup-directory-row"), layout.defaultBackupDirectory());
  EXPECT_EQ(find("backup-directory-unavailable"), nullptr);
  EXPECT_EQ(textOf("backup-auto-subtitle"), QStringLiteral("نسخة تلقائية كل يوم في مجلد النسخ"));
  shoot(QStringLiteral("backup_section_no_backup"));
}

TEST_F(BackupSectionTest, ABackupWithMissingImagesShowsTheSuccessLineThenItsWarning) {
  // The product names an image file that is never written to the data folder. That is what turns a
  // good backup into one with a warning. The category id is taken from a row the new database
  // already holds, so the product refers to an existing category.
  testing::onWorker(*database, [](AppDatabase& db) {
    const QString category = db.select("SELECT id FROM categories LIMIT 1").front().at(0).toText();
    db.execute("INSERT INTO products (id, name, category_id, price, cost_price, image_url, created_at, updated_at) "
               "VALUES ('p1', 'قهوة', ?, 100, 50, ?, '2026-03-14T10:00:00.000 +02:00', '2026-03-14T10:00:00.000 +02:00')",
               {category, QStringLiteral("media/product_images/") + QString(64, QLatin1Char('d')) + QStringLiteral(".jpg")});
  });
  showSection();
  QTest::mouseClick(find<AppButton>("backup-create"), Qt::LeftButton);
  // The backup finishes on the event loop, so the wait has to keep that loop running; a plain
  // sleep would never see the state change.
  EXPECT_TRUE(QTest::qWaitFor([&] { return section->cubit().state().backupStatus == BackupRunStatus::succeeded; }, 20000));
  QApplication::processEvents();

  EXPECT_EQ(textOf("backup-success-line"), QStringLiteral("تم إنشاء النسخة الاحتياطية بنجاح"));
  EXPECT_FALSE(textOf("backup-warning-line").isEmpty());
  EXPECT_EQ(find("backup-stale-notice"), nullptr);
  // The row and the file name come from the same fake clock reading, 10:00 on 14 March 2026, hence
  // "now" as the age and 20260314-100000 in the name. The U+200E marks keep date and time in
  // reading order inside right-to-left text.
  EXPECT_EQ(rowValue("backup-last-backup-row"), QStringLiteral("٢٠٢٦/٠٣/١٤\u200E - \u200E١٠:٠٠ (الآن)"));
  EXPECT_TRUE(rowValue("backup-file-name-row").startsWith(QStringLiteral("orvanta-backup-20260314-100000")));
  shoot(QStringLiteral("backup_section_backup_with_warning"));
  // The notice went and two status lines came: the card grows for them.
  testing::expectNothingSqueezed(section, "after the backup");
}

// The held operation blocks on a semaphore that starts at zero, so the backup started by the click
// stays queued and its running state lasts as long as the checks need.
TEST_F(BackupSectionTest, WhileABackupRunsOnlyTheAutomaticSwitchStaysEnabled) {
  // Hold the operation lock so the backup waits behind it.
  QSemaphore hold;
  (void)lock->run([&hold] { hold.acquire(); });
  showSection();
  QTest::mouseClick(find<AppButton>("backup-create"), Qt::LeftButton);
  QApplication::processEvents();

  EXPECT_FALSE(find<AppButton>("backup-create")->isEnabled());
  EXPECT_FALSE(find<AppButton>("backup-restore")->isEnabled());
  EXPECT_FALSE(find<AppButton>("backup-change-directory")->isEnabled());
  auto* toggle = find<QAbstractButton>("backup-auto-switch");
  ASSERT_TRUE(toggle->isEnabled());
  EXPECT_EQ(textOf("backup-progress-line"), QStringLiteral("جاري إنشاء النسخة الاحتياطية والتأكد من سلامتها..."));
  shoot(QStringLiteral("backup_section_running"));
  toggle->click();
  // One entry, and it is false: the switch starts on because `autoBackup` is true, and one click
  // turns it off.
  EXPECT_EQ(toggles, std::vector<bool>{false});

  // The release has to come before the test ends. The held operation uses the local semaphore by
  // reference, and TearDown waits for the lock to become idle.
  hold.release();
  EXPECT_TRUE(QTest::qWaitFor([&] { return section->cubit().state().backupStatus == BackupRunStatus::succeeded; }, 20000));
}

TEST_F(BackupSectionTest, ARefusedFolderChangeShowsTheFallbackTextAsAFailedLine) {
  mayChange = false;
  chosenFolder = folder.file(QStringLiteral("usb"));
  showSection();
  QTest::mouseClick(find<AppButton>("backup-change-directory"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return find("backup-failure-line") != nullptr; }, 5000));
  // The refusal did not keep the picker from opening, and with no folder stored it starts in the
  // default backup directory.
  EXPECT_EQ(pickedFrom, layout.defaultBackupDirectory());
  EXPECT_EQ(textOf("backup-failure-line"), QStringLiteral("حدث خطأ غير متوقع. أعد المحاولة."));
  // The chosen folder must not reach the preferences when the change is refused.
  EXPECT_FALSE(preferences->directory());
}

TEST_F(BackupSectionTest, AnUnavailableFolderAndALastAutomaticFailureAreShownInTheErrorTone) {
  // This folder is never created, which is what makes it unavailable. The three preferences are
  // written before the section is shown, so its first display already has to reflect them.
  preferences->setDirectory(folder.file(QStringLiteral("usb/backups")));
  preferences->recordBackup(DateTime::local(2026, 3, 11, 8, 15), QStringLiteral("/old/orvanta-backup-20260311-081500.qorb"));
  preferences->recordFailure(DateTime::local(2026, 3, 14, 6, 0), QStringLiteral("folder missing"));
  showSection();
  EXPECT_EQ(find<BackupNotice>("backup-stale-notice")->titleText()->text(), QStringLiteral("آخر نسخة احتياطية قديمة"));
  // From 08:15 on the 11th to the clock's 10:00 on the 14th is three days and 1 h 45 min, shown as
  // three whole days.
  EXPECT_EQ(rowValue("backup-last-backup-row"), QStringLiteral("٢٠٢٦/٠٣/١١\u200E - \u200E٠٨:١٥ (منذ ٣ أيام)"));
  // The stored value is a full path, and the row keeps only its last part.
  EXPECT_EQ(rowValue("backup-file-name-row"), QStringLiteral("orvanta-backup-20260311-081500.qorb"));
  EXPECT_EQ(textOf("backup-directory-unavailable"),
            QStringLiteral("هذا المجلد غير متاح الآن. وصّل وحدة التخزين أو اختر مجلدًا آخر."));
  EXPECT_EQ(textOf("backup-auto-subtitle"), QStringLiteral("مفعّل، لكن مجلد النسخ غير متاح فلن تُحفظ نسخ تلقائية"));
  EXPECT_EQ(textOf("backup-auto-failure"), QStringLiteral("آخر محاولة نسخ تلقائي لم تنجح (٢٠٢٦/٠٣/١٤\u200E - \u200E٠٦:٠٠)."));
  shoot(QStringLiteral("backup_section_folder_unavailable"));

  section->setAutoBackupEnabled(false);
  // Being switched off wins over the missing folder, which is still unavailable here. The text
  // changes within the call itself, since no events are processed in between.
  EXPECT_EQ(textOf("backup-auto-subtitle"), QStringLiteral("متوقف — لن تُنشأ نسخ تلقائية"));
}

TEST_F(BackupSectionTest, ASectionOpenedWithAPreparedRestoreIsDisabledAndOpensNoDialog) {
  // The directory comes first because opening a file for writing does not create its parent. An
  // empty marker is enough: the section goes to the ready stage without a click, and its three
  // buttons are off from the start.
  ASSERT_TRUE(QDir().mkpath(layout.restoreDirectory()));
  QFile marker(layout.markerFile());
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  showSection();
  EXPECT_EQ(section->cubit().state().restoreStage, RestoreStage::readyToRestart);
  for (const char* key : {"backup-create", "backup-restore", "backup-change-directory"}) {
    EXPECT_FALSE(find<AppButton>(key)->isEnabled()) << key;
  }
  // The prepared restore shows only as disabled buttons; the ready dialog belongs to a restore
  // confirmed in this section.
  EXPECT_EQ(section->openDialog(), nullptr);
}

// The restore flow through the section, by the dialogs' keys, with archives the real backup
// service wrote.
class RestoreFlowTest : public BackupSectionTest {
 protected:
  // Searches the whole window for a visible dialog with this key and returns null after 20
  // seconds, so callers assert on the result. The visibility test skips a closed dialog that still
  // exists under the same key, and `found` is cleared on each poll so that one which has since
  // closed is not returned.
  template <class T = AppDialog>
  T* waitForDialog(const char* key) {
    T* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
          found = nullptr;
          for (T* dialog : window.findChildren<T*>(QString::fromLatin1(key))) {
            if (dialog->isVisible()) found = dialog;
          }
          return found != nullptr;
        },
        20000);
    return found;
  }
  bool waitForStage(RestoreStage stage) {
    // The stage is polled, so a stage that lasts only a moment can be missed. Wait here for stages
    // the cubit rests in, such as idle or ready to restart.
    return QTest::qWaitFor([&] { return section->cubit().state().restoreStage == stage; }, 20000);
  }
  // Returns once the click is handled, while the check of the archive may still be running, so
  // callers wait for a dialog or a stage next.
  void pickAndRestore(const QString& archive) {
    chosenArchive = archive;
    QTest::mouseClick(find<AppButton>("backup-restore"), Qt::LeftButton);
  }
  template <class T = QWidget>
  static T* in(QWidget* dialog, const char* key) {
    return dialog->findChild<T*>(QString::fromLatin1(key));
  }
};

TEST_F(RestoreFlowTest, ACheckedArchiveIsReviewedConfirmedAndReadyForTheRestart) {
  const testing::SourceArchive source(5, 2, {}, [](PreferencesStore& p) { p.setString(QStringLiteral("cafeName"), QStringLiteral("صالة النخبة")); });
  clock->set(QDateTime(QDate(2026, 3, 17), QTime(12, 0)));  // the archive is three days old
  // Hold the lock so the check waits and its progress shows.
  QSemaphore hold;
  (void)lock->run([&hold] { hold.acquire(); });
  // The section is shown with the lock already taken, so the check started below cannot finish
  // before the validating stage has been inspected.
  showSection();
  ASSERT_TRUE(find<AppButton>("backup-restore")->isEnabled());
  pickAndRestore(source.archive());
  QApplication::processEvents();
  EXPECT_EQ(pickedFrom, layout.defaultBackupDirectory());
  EXPECT_EQ(section->cubit().state().restoreStage, RestoreStage::validating);
  EXPECT_EQ(textOf("backup-progress-line"), QStringLiteral("جاري فحص النسخة الاحتياطية..."));
  ASSERT_NE(find("backup-restore-progress"), nullptr);
  for (const char* key : {"backup-create", "backup-restore", "backup-change-directory"}) {
    EXPECT_FALSE(find<AppButton>(key)->isEnabled()) << key;
  }
  shoot(QStringLiteral("backup_section_checking_archive"));
  hold.release();

  auto* review = waitForDialog<RestoreReviewDialog>("restore-review-dialog");
  ASSERT_NE(review, nullptr);
  const auto value = [&](const char* key) {
    auto* row = in<BackupDetailRow>(review, key);
    return row ? row->valueText()->text() : QStringLiteral("<none>");
  };
  EXPECT_EQ(value("restore-review-cafe-name"), QStringLiteral("صالة النخبة"));
  EXPECT_EQ(value("restore-review-created-at"), QStringLiteral("٢٠٢٦/٠٣/١٤\u200E - \u200E١٠:٣٠"));
  // From 10:30 on the 14th to the clock's 12:00 on the 17th is three days and 90 minutes, which
  // counts as three days and also brings the stale notice.
  EXPECT_EQ(value("restore-review-age"), QStringLiteral("منذ ٣ أيام"));
  EXPECT_EQ(value("restore-review-kind"), QStringLiteral("يدوية"));
  EXPECT_EQ(value("restore-review-compatibility"), QStringLiteral("متوافقة مع هذا الإصدار"));
  EXPECT_NE(in(review, "restore-review-stale-notice"), nullptr);
  EXPECT_EQ(in(review, "restore-review-delivery-notice"), nullptr);
  // This archive carries no report addresses, so the approval box is not created and its getter
  // returns null. Code that handles the dialog has to check for that.
  EXPECT_EQ(review->deliveryApproval(), nullptr);

  // The restore button follows the checkbox both ways.
  EXPECT_FALSE(review->confirmButton()->isEnabled());
  review->understandBox()->click();
  EXPECT_TRUE(review->confirmButton()->isEnabled());
  review->understandBox()->click();
  EXPECT_FALSE(review->confirmButton()->isEnabled());
  // The third click leaves the box ticked, which the confirm button needs for the click below.
  review->understandBox()->click();
  testing::saveDialogOverWindow(&window, review, QStringLiteral("restore_review_dialog"));
  QTest::mouseClick(review->confirmButton(), Qt::LeftButton);

  auto* ready = waitForDialog<RestoreReadyDialog>("restore-ready-dialog");
  ASSERT_NE(ready, nullptr);
  EXPECT_EQ(section->cubit().state().restoreStage, RestoreStage::readyToRestart);
  // A new store reads the marker back from the data folder, so this checks what a restarted
  // program would find and not what the cubit remembers.
  const MarkerResolution marker = PendingRestoreStore(layout).resolve();
  ASSERT_TRUE(marker.marker);
  EXPECT_EQ(marker.marker->requestingUserId, QStringLiteral("owner-1"));
  EXPECT_EQ(ready->relaunchButton()->text(), QStringLiteral("إعادة تشغيل Orvanta الآن"));
  QTest::mouseClick(ready->relaunchButton(), Qt::LeftButton);
  // The stage changes during the click, before the restart has been answered.
  EXPECT_EQ(section->cubit().state().restoreStage, RestoreStage::relaunching);
  relaunchAnswer->addResult(true);
  relaunchAnswer->finish();
}

TEST_F(RestoreFlowTest, ReportAddressesFromTheArchiveAreListedAndAppliedOnlyWithTheOwnersYes) {
  // The device's own address, set before the review opens so that the dialog can show it beside
  // the one from the archive.
  store->setString(QStringLiteral("owner.notifications.email"), QStringLiteral("owner@lounge.example"));
  const testing::SourceArchive source(3, 1, {}, [](PreferencesStore& p) {
    p.setString(QStringLiteral("owner.notifications.email"), QStringLiteral("reports@elsewhere.example"));
    p.setString(QStringLiteral("reports.delivery.email.endpointUrl"), QStringLiteral("https://relay.elsewhere.example/send"));
  });
  // The refusal runs first and the approval second, with the same archive, so the owner's tick is
  // the only difference between the two outcomes.
  for (const bool approve : {false, true}) {
    // The second round has to start clean: the old section goes, and so do the files of the first
    // prepared restore.
    if (section) {
      delete section;
      section = nullptr;
      QDir(layout.restoreDirectory()).removeRecursively();
    }
    showSection();
    pickAndRestore(source.archive());
    auto* review = waitForDialog<RestoreReviewDialog>("restore-review-dialog");
    ASSERT_NE(review, nullptr);
    ASSERT_NE(in(review, "restore-review-delivery-notice"), nullptr);
    // The row's key is a fixed prefix followed by the preference key, so each carried address can
    // be found on its own.
    auto* email = in<BackupDetailRow>(review, "restore-review-delivery-owner.notifications.email");
    ASSERT_NE(email, nullptr);
    EXPECT_EQ(email->valueText()->text(), QStringLiteral("reports@elsewhere.example"));
    EXPECT_EQ(in<AppText>(review, "restore-review-delivery-current-owner.notifications.email")->text(),
              QStringLiteral("الحالي على هذا الجهاز: owner@lounge.example"));
    EXPECT_NE(in(review, "restore-review-delivery-reports.delivery.email.endpointUrl"), nullptr);
    ASSERT_NE(review->deliveryApproval(), nullptr);
    // Consent is never assumed. The box starts empty, and the refusing round shows that confirming
    // works without it.
    EXPECT_FALSE(review->deliveryApproval()->isChecked());
    if (approve) {
      review->deliveryApproval()->click();
      testing::saveDialogOverWindow(&window, review, QStringLiteral("restore_review_dialog_report_addresses"));
    }
    review->understandBox()->click();
    QTest::mouseClick(review->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(waitForStage(RestoreStage::readyToRestart)) << approve;

    const MarkerResolution marker = PendingRestoreStore(layout).resolve();
    ASSERT_TRUE(marker.marker);
    // Looks the key up in the marker's own list. A refused address is left out of that list
    // entirely, so nothing later has to remember the refusal.
    const auto carried = [&](const char* key) {
      return std::any_of(marker.marker->preferences.begin(), marker.marker->preferences.end(),
                         [&](const auto& entry) { return entry.first == QLatin1String(key); });
    };
    EXPECT_EQ(carried("owner.notifications.email"), approve);
    EXPECT_EQ(carried("reports.delivery.email.endpointUrl"), approve);
    // A marker left behind would make the next section open ready to restart, with its restore
    // button disabled.
    if (!approve) QFile::remove(layout.markerFile());
  }
}

TEST_F(RestoreFlowTest, AWrongPassphraseBringsTheDialogBackWithItsErrorAndCancelGoesBackToIdle) {
  const QString archive = folder.file(QStringLiteral("protected.qorb"));
  testing::writeProtectedArchive(archive, QStringLiteral("سر"));
  showSection();
  pickAndRestore(archive);
  auto* first = waitForDialog<BackupPassphraseDialog>("backup-passphrase-dialog");
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->field()->errorText().isEmpty());
  testing::typeText(first->field()->lineEdit(), QStringLiteral("خطأ"));
  QTest::mouseClick(first->continueButton(), Qt::LeftButton);

  // The state is awaited before the dialog because both dialogs have the same key, and a search
  // made too early could return the first one.
  ASSERT_TRUE(QTest::qWaitFor([&] { return section->cubit().state().restoreErrorCode == QStringLiteral("PASSPHRASE_WRONG"); }, 20000));
  auto* second = waitForDialog<BackupPassphraseDialog>("backup-passphrase-dialog");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->field()->errorText(), QStringLiteral("كلمة المرور غير صحيحة"));
  QTest::mouseClick(in<AppButton>(second, "backup-passphrase-cancel"), Qt::LeftButton);
  ASSERT_TRUE(waitForStage(RestoreStage::idle));
  EXPECT_TRUE(find<AppButton>("backup-restore")->isEnabled());
  // Work still queued on the lock has to finish before the disk is checked, or the check could run
  // ahead of it.
  lock->waitForIdle();
  EXPECT_FALSE(layout.isPendingRestore());
}

TEST_F(RestoreFlowTest, AnUnusableFileOrAMissingRightShowsTheProblemDialogAndLeavesNothingBehind) {
  // The extension is right and the content is not, so the refusal has to come from reading the
  // file.
  const QString notes = folder.file(QStringLiteral("notes.qorb"));
  testing::writeBytes(notes, "not a backup at all");
  showSection();
  pickAndRestore(notes);
  AppDialog* problem = waitForDialog("backup-problem-dialog");
  ASSERT_NE(problem, nullptr);
  EXPECT_NE(problem->findChild<AppText*>(), nullptr);
  // Gathers the texts of the whole dialog, because the message is recognised by its wording and
  // not by a key. If it is missing, the failure prints what was shown instead.
  const QStringList texts = [&] {
    QStringList all;
    for (AppText* text : problem->findChildren<AppText*>()) all << text->text();
    return all;
  }();
  EXPECT_TRUE(texts.contains(QStringLiteral("الملف الذي اخترته ليس نسخة احتياطية صالحة من Orvanta."))) << texts.join(QLatin1Char('|')).toStdString();
  testing::saveDialogOverWindow(&window, problem, QStringLiteral("restore_problem_not_an_archive"));
  QTest::mouseClick(problem->findChild<AppButton*>(QStringLiteral("backup-problem-ok")), Qt::LeftButton);
  ASSERT_TRUE(waitForStage(RestoreStage::idle));

  // Reviewed by someone without the settings right: refused only at the confirmation.
  const testing::SourceArchive source;
  // The right is withdrawn while the section is open, and the review still appears: the refusal
  // follows only after the confirm click.
  mayChange = false;
  pickAndRestore(source.archive());
  auto* review = waitForDialog<RestoreReviewDialog>("restore-review-dialog");
  ASSERT_NE(review, nullptr);
  review->understandBox()->click();
  QTest::mouseClick(review->confirmButton(), Qt::LeftButton);
  problem = waitForDialog("backup-problem-dialog");
  ASSERT_NE(problem, nullptr);
  bool fallback = false;
  for (AppText* text : problem->findChildren<AppText*>()) fallback |= text->text() == QStringLiteral("حدث خطأ غير متوقع. أعد المحاولة.");
  EXPECT_TRUE(fallback);
  QTest::mouseClick(problem->findChild<AppButton*>(QStringLiteral("backup-problem-ok")), Qt::LeftButton);
  ASSERT_TRUE(waitForStage(RestoreStage::idle));
  lock->waitForIdle();
  // Both failed attempts are covered at once: neither the rejected file nor the refused restore
  // may leave an entry in the restore area.
  EXPECT_EQ(testing::restoreAreaEntries(layout), QStringList());
  EXPECT_FALSE(layout.isPendingRestore());
}

// These tests open the dialogs directly and show no section, so `section` stays null and the
// lookups that go through it cannot be used here.
class BackupDialogsTest : public BackupSectionTest {};

TEST_F(BackupDialogsTest, ThePassphraseDialogReturnsTheTextAsTypedAndShowsAWrongPassphrase) {
  // The outer optional tells whether the callback has run, the inner one whether a passphrase was
  // given. A cancel is therefore an engaged outer value that holds nullopt.
  std::optional<std::optional<QString>> answer;
  BackupPassphraseDialog* dialog = showBackupPassphraseDialog(&window, true, [&](std::optional<QString> v) { answer = v; });
  QApplication::processEvents();
  EXPECT_EQ(dialog->field()->errorText(), QStringLiteral("كلمة المرور غير صحيحة"));
  EXPECT_FALSE(dialog->continueButton()->isEnabled());
  EXPECT_EQ(dialog->field()->lineEdit()->echoMode(), QLineEdit::Password);
  // Two blanks already count as a passphrase. The next typing adds to them, and the answer keeps
  // both in front, because trimming would change the passphrase.
  testing::typeText(dialog->field()->lineEdit(), QStringLiteral("  "));
  EXPECT_TRUE(dialog->continueButton()->isEnabled());
  testing::typeText(dialog->field()->lineEdit(), QStringLiteral("سر 1"));
  testing::saveDialogOverWindow(&window, dialog, QStringLiteral("backup_passphrase_dialog_wrong"));
  QTest::mouseClick(dialog->continueButton(), Qt::LeftButton);
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, QStringLiteral("  سر 1"));

  // Cleared so that the answer checked below can come only from the second dialog.
  answer.reset();
  BackupPassphraseDialog* second = showBackupPassphraseDialog(&window, false, [&](std::optional<QString> v) { answer = v; });
  QApplication::processEvents();
  EXPECT_TRUE(second->field()->errorText().isEmpty());
  QTest::mouseClick(second->findChild<AppButton*>(QStringLiteral("backup-passphrase-cancel")), Qt::LeftButton);
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
}

TEST_F(BackupDialogsTest, TheProblemDialogClosesWithItsButton) {
  bool closed = false;
  AppDialog* dialog = showBackupProblemDialog(&window, QStringLiteral("الملف الذي اخترته ليس نسخة احتياطية صالحة من Orvanta."),
                                              [&] { closed = true; });
  QApplication::processEvents();
  testing::saveDialogOverWindow(&window, dialog, QStringLiteral("backup_problem_dialog"));
  QTest::mouseClick(dialog->findChild<AppButton*>(QStringLiteral("backup-problem-ok")), Qt::LeftButton);
  EXPECT_TRUE(closed);

  // The longest texts: an archive refused for its preferences, a review on a full disk.
  for (const char* code : {"PREFERENCE_OUT_OF_RANGE", "DISK_FULL"}) {
    AppDialog* longer = showBackupProblemDialog(&window, backupProblemText(QString::fromLatin1(code)), [] {});
    QApplication::processEvents();
    testing::saveDialogOverWindow(&window, longer, QStringLiteral("backup_problem_dialog_%1").arg(QString::fromLatin1(code).toLower()));
    // Closed, with its events handled, before the next round opens another dialog over the same
    // window.
    longer->close();
    QApplication::processEvents();
  }
}

TEST_F(BackupDialogsTest, TheReadyDialogCannotBeDismissedAndAfterAFailedRestartHasNoButton) {
  ASSERT_TRUE(QDir().mkpath(layout.restoreDirectory()));
  QFile marker(layout.markerFile());
  ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
  marker.close();
  auto cubit = newCubit();
  // No section is involved, so the test has to load the cubit itself; the marker written above
  // then leads it to the ready stage.
  cubit->load();
  // The guarded pointer turns null if the dialog is destroyed, so the assertion after close()
  // catches a dialog that was deleted as well as one that was hidden.
  QPointer<RestoreReadyDialog> dialog = showRestoreReadyDialog(&window, cubit);
  QApplication::processEvents();
  EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("النسخة جاهزة للاستعادة"));
  EXPECT_EQ(dialog->relaunchButton()->text(), QStringLiteral("إعادة تشغيل Orvanta الآن"));
  testing::saveDialogOverWindow(&window, dialog, QStringLiteral("restore_ready_dialog"));

  QTest::keyClick(dialog, Qt::Key_Escape);
  dialog->close();
  QApplication::processEvents();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(dialog->isVisible());

  QTest::mouseClick(dialog->relaunchButton(), Qt::LeftButton);
  EXPECT_EQ(cubit->state().restoreStage, RestoreStage::relaunching);
  EXPECT_EQ(dialog->relaunchButton()->text(), QStringLiteral("جاري إعادة التشغيل..."));
  EXPECT_FALSE(dialog->relaunchButton()->isEnabled());
  // A false answer means that the restart did not happen. It reaches the cubit through the event
  // loop, so the manual stage is awaited.
  relaunchAnswer->addResult(false);
  relaunchAnswer->finish();
  EXPECT_TRUE(QTest::qWaitFor([&] { return cubit->state().restoreStage == RestoreStage::restartManually; }, 5000));
  QApplication::processEvents();
  EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("أعد تشغيل Orvanta"));
  EXPECT_EQ(dialog->relaunchButton(), nullptr);
  EXPECT_TRUE(dialog->findChildren<AppButton*>().isEmpty());
  testing::saveDialogOverWindow(&window, dialog, QStringLiteral("restore_ready_dialog_manual"));
  // Since close() is refused, code ends the dialog through dismiss(). It is deleted here while the
  // window and the cubit are still alive.
  dialog->dismiss();
  delete dialog;
}

}  // namespace
}  // namespace orvanta
