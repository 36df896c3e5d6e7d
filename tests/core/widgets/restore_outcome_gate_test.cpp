/*
 * Checks that the result of a restore is told to the user once, in a dialog opened by a gate that
 * wraps the page. The outcome waits in an inbox in the service registry; a shown gate takes it out
 * when the event loop runs and opens the dialog. The dialog is a top-level widget found by its
 * object name, so each test has to clear away what it opened before the next lookup. The texts,
 * the case without an outcome, a gate removed early and the dialog's height are covered.
 */
#include "core/backup/restore_outcome.h"
#include "core/di/service_registry.h"
#include "core/theme/app_colors.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_text.h"
#include "core/widgets/restore_outcome_gate.h"

#include "features/settings/backup_test_host.h"
#include "support/time_zone.h"

#include <QApplication>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Gives each test a cashier window and an empty service registry. The registry is reset both
// before and after, so an inbox left by another test cannot open a dialog here.
class RestoreOutcomeGateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceRegistry::resetInstanceForTesting();
    testing::showCashierWindow(window);
  }
  void TearDown() override {
    // Dialogs are searched among the application's top-level widgets because a test that stops at
    // a failed ASSERT never reaches its own clean-up. The list is a copy, so deleting a widget
    // does not disturb the loop.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* dialog = qobject_cast<AppDialog*>(w); dialog && w->objectName() == QStringLiteral("restore-outcome-dialog")) {
        dialog->dismiss();  // takes its barrier away
        delete dialog;
      }
    }
    ServiceRegistry::resetInstanceForTesting();
  }

  // The registry and the test share the same inbox, which lets a test see afterwards whether a
  // gate has taken the outcome. An empty optional registers an inbox with nothing in it.
  std::shared_ptr<RestoreOutcomeInbox> registerInbox(std::optional<RestoreOutcome> outcome) {
    auto inbox = std::make_shared<RestoreOutcomeInbox>(std::move(outcome));
    ServiceRegistry::instance().registerSingleton<RestoreOutcomeInbox>(inbox);
    return inbox;
  }

  RestoreOutcomeGate* showGate() {
    auto* gate = new RestoreOutcomeGate(new QWidget, &window);
    gate->setGeometry(window.rect());
    gate->show();
    // The dialog opens from the event loop and not inside show(), so a caller may look for it only
    // after these passes.
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
    return gate;
  }

  static AppDialog* openDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      // A dismissed dialog can still exist as a hidden widget, so visibility is part of the test
      // for an open one.
      if (w->objectName() == QStringLiteral("restore-outcome-dialog") && w->isVisible()) return qobject_cast<AppDialog*>(w);
    }
    return nullptr;
  }
  // Gives an empty string when the text is absent, so a missing line shows up as a failed
  // comparison and not as a crash.
  static QString textOf(AppDialog* dialog, const char* key) {
    auto* text = dialog->findChild<AppText*>(QString::fromLatin1(key));
    return text ? text->text() : QString();
  }

  QWidget window;
};

TEST_F(RestoreOutcomeGateTest, ASuccessIsToldOnceWithTheBackupDateAndTheProtectionCopy) {
  // The backup time is built as local time and expected as 21:30, so the zone is pinned to keep
  // the result independent of the machine's setting.
  testing::ScopedTimeZone cairo("Africa/Cairo");
  RestoreOutcome outcome;
  outcome.kind = RestoreOutcomeKind::succeeded;
  outcome.code = QStringLiteral("RESTORE_SUCCEEDED");
  outcome.message = QStringLiteral("not shown");
  outcome.backupCreatedAt = DateTime::local(2026, 3, 12, 21, 30);
  outcome.recoveryArchive = QStringLiteral("/home/owner/.local/share/orvanta/backups/orvanta-pre-restore-20260314-100000.qorb");
  auto inbox = registerInbox(outcome);

  showGate();
  AppDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  // The outcome is gone from the inbox as soon as the dialog is open, before the user confirms it.
  EXPECT_FALSE(inbox->hasOutcome());
  EXPECT_EQ(dialog->titleText()->text(), QStringLiteral("تمت استعادة النسخة الاحتياطية بنجاح"));
  // The date and time use Arabic-Indic digits. The left-to-right marks on both sides of the hyphen
  // are part of the expected text and keep the two from changing places in the right-to-left
  // sentence.
  EXPECT_EQ(textOf(dialog, "restore-outcome-date"), QStringLiteral("بياناتك الآن كما كانت في نسخة ٢٠٢٦/٠٣/١٢\u200E - \u200E٢١:٣٠."));
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("restore-outcome-path"))->text(), *outcome.recoveryArchive);
  testing::saveDialogOverWindow(&window, dialog, QStringLiteral("restore_outcome_succeeded"));
  QTest::mouseClick(dialog->findChild<AppButton*>(QStringLiteral("restore-outcome-ok")), Qt::LeftButton);
  QApplication::processEvents();
  EXPECT_EQ(openDialog(), nullptr);

  // A later gate (a new sign-in) finds the inbox empty.
  showGate();
  EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(RestoreOutcomeGateTest, AFailureShowsTheTableTextForItsCodeAndNeverTheOutcomesOwnMessage) {
  struct Case {
    RestoreOutcomeKind kind;
    const char* code;
    const char* title;
    const char* text;
  };
  // A known code has its own sentence and an unknown one falls back to a general sentence. A
  // failed rollback changes the title too, because the earlier data is then not in place. The
  // outcome's own message differs from all of them, so showing it would fail the comparison.
  const Case cases[] = {
      {RestoreOutcomeKind::failed, "PROMOTE_FAILED", "تعذّرت استعادة النسخة الاحتياطية",
       "تعذّر إكمال الاستعادة. تم الحفاظ على بياناتك السابقة كما كانت."},
      {RestoreOutcomeKind::failed, "SOMETHING_NEW", "تعذّرت استعادة النسخة الاحتياطية",
       "تعذّرت الاستعادة. تم الحفاظ على بياناتك السابقة."},
      {RestoreOutcomeKind::rolledBackFailed, "ROLLBACK_FAILED", "فشلت الاستعادة — تواصل مع الدعم",
       "فشلت الاستعادة وتعذّر الرجوع إلى بياناتك السابقة. لا تتابع العمل وتواصل مع الدعم فورًا."},
  };
  for (const Case& c : cases) {
    // Each case needs a fresh registry, so that its gate finds the inbox of this case and not the
    // emptied one before it.
    ServiceRegistry::resetInstanceForTesting();
    RestoreOutcome outcome;
    outcome.kind = c.kind;
    outcome.code = QString::fromLatin1(c.code);
    outcome.message = QStringLiteral("own message");
    outcome.recoveryArchive = QStringLiteral("/data/backups/orvanta-pre-restore-20260314-100000.qorb");
    registerInbox(outcome);
    auto* gate = showGate();
    AppDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << c.code;
    EXPECT_EQ(dialog->titleText()->text(), QString::fromUtf8(c.title)) << c.code;
    EXPECT_EQ(textOf(dialog, "restore-outcome-message"), QString::fromUtf8(c.text)) << c.code;
    if (c.kind == RestoreOutcomeKind::failed && QString::fromLatin1(c.code) == QStringLiteral("PROMOTE_FAILED")) {
      testing::saveDialogOverWindow(&window, dialog, QStringLiteral("restore_outcome_failed"));
    }
    // The dialog must be gone before the next round, since openDialog() returns the first visible
    // one and could otherwise pick up the previous case.
    dialog->dismiss();
    delete dialog;
    delete gate;
  }
}

TEST_F(RestoreOutcomeGateTest, WithoutAnOutcomeOrAnInboxNoDialogOpens) {
  // The first gate finds no inbox registered at all, the second finds one that is empty. Both must
  // stay silent.
  showGate();
  EXPECT_EQ(openDialog(), nullptr);
  registerInbox(std::nullopt);
  showGate();
  EXPECT_EQ(openDialog(), nullptr);
}

TEST_F(RestoreOutcomeGateTest, AGateTakenAwayBeforeItsFirstFrameLeavesTheOutcomeForTheNextGate) {
  RestoreOutcome outcome;
  outcome.kind = RestoreOutcomeKind::succeeded;
  auto inbox = registerInbox(outcome);
  // This gate is shown but deleted before any event is processed. Had it taken the outcome on
  // construction or in show(), the message would be lost with it.
  auto* early = new RestoreOutcomeGate(new QWidget, &window);
  early->show();
  delete early;  // before the event loop ran its first frame
  QApplication::processEvents();
  EXPECT_TRUE(inbox->hasOutcome());

  showGate();
  AppDialog* dialog = openDialog();
  ASSERT_NE(dialog, nullptr);
  // A successful outcome without a date or a protection copy shows neither line.
  EXPECT_EQ(dialog->findChild<AppText*>(QStringLiteral("restore-outcome-date")), nullptr);
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("restore-outcome-path")), nullptr);
}

// The dialog is as tall as its text on the cashier's window sizes: no part of it scrolls.
TEST_F(RestoreOutcomeGateTest, TheSuccessDialogFitsItsTextWithoutAScrollBar) {
  testing::ScopedTimeZone cairo("Africa/Cairo");
  RestoreOutcome outcome;
  outcome.kind = RestoreOutcomeKind::succeeded;
  outcome.backupCreatedAt = DateTime::local(2026, 3, 12, 21, 30);
  outcome.recoveryArchive = QStringLiteral("/home/owner/.local/share/orvanta/backups/orvanta-pre-restore-20260314-100000.qorb");
  // The same text is tried at two window widths. Each round starts with a new registry and inbox
  // because the gate before it has used up the outcome.
  for (const int width : {1366, 1024}) {
    ServiceRegistry::resetInstanceForTesting();
    registerInbox(outcome);
    window.resize(width, 768);
    auto* gate = showGate();
    AppDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr) << width;
    auto* scroll = dialog->findChild<QScrollArea*>(QStringLiteral("app-dialog-scroll"));
    // Height can be judged only once the content has been laid out. The wait ends when it has a
    // height, and the extra passes let later layout changes settle.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog->isVisible() && scroll->widget()->height() > 0; })) << width;
    for (int i = 0; i < 4; ++i) QApplication::processEvents();
    QWidget* inner = scroll->widget();
    EXPECT_FALSE(scroll->verticalScrollBar()->isVisible()) << width;
    // A hidden scroll bar alone could mean that scrolling is switched off. Comparing the height
    // the text needs at the viewport's width with the height available shows that nothing is cut
    // off.
    EXPECT_LE(inner->heightForWidth(scroll->viewport()->width()), scroll->viewport()->height()) << width;
    testing::saveDialogOverWindow(&window, dialog, QStringLiteral("restore_outcome_succeeded_%1").arg(width));
    dialog->dismiss();
    delete dialog;
    delete gate;
  }
}

}  // namespace
}  // namespace orvanta
