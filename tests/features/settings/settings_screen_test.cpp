/*
 * Operates the settings screen and the setup wizard with mouse and keyboard, finding widgets by
 * object name, and checks what is shown, what is stored and where the router goes. Both fixtures
 * share their host's preferences, sign-in and database with the cubits behind the screens, so a
 * test can prepare data directly and see it on screen. The tests sign in first and then open a
 * screen, which waits for the first load to end. Saves and reads finish later than the click that
 * starts them, so most outcomes are polled for. Object names are therefore part of what these
 * tests depend on.
 */
#include "features/settings/presentation/screens/settings_screen.h"
#include "features/settings/presentation/screens/setup_wizard_screen.h"

#include "core/backup/backup_preferences.h"
#include "core/navigation/app_route.h"
#include "core/utils/bidi_text.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_dialog.h"
#include "core/widgets/app_switch.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_text_field.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/stat_strip.h"
#include "features/settings/presentation/cubit/backup_cubit.h"
#include "features/settings/presentation/cubit/settings_cubit.h"
#include "features/settings/presentation/cubit/setup_progress_cubit.h"
#include "features/settings/presentation/widgets/about_section.h"

#include "features/receipts/support/printer_fixture.h"
#include "features/settings/backup_test_host.h"
#include "features/settings/settings_screens_host.h"
#include "support/admin_screen_fixture.h"
#include "support/await_future.h"
#include "support/fake_platform_channels.h"
#include "support/screenshot.h"
#include "support/table_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

namespace orvanta {
namespace {

using Section = SettingsScreen::Section;

// Opens a mail link when told it can.
class RecordingUrlLauncher : public UrlLauncherChannel {
 public:
  // Keeps the link it was asked about and answers with available, so a test can play a machine
  // that has no program for mail links.
  bool canLaunch(const QUrl& url) override {
    asked = url;
    return available;
  }
  // Records the link even when opens is false, so a test can tell a launch that failed from one
  // that was never tried. The future is already finished when it is returned.
  QFuture<bool> launch(const QUrl& url) override {
    launched = url;
    return QtFuture::makeReadyFuture(opens);
  }
  bool available = true;
  bool opens = true;  // false: no mail program took the link
  QUrl asked;
  QUrl launched;
};

class SettingsScreenTest : public testing::SettingsScreensHost {
 protected:
  // Builds the screen at the given width and a height of 768, and returns it once its first load
  // is over. The router passed in on must outlive the screen; without one the fixture's lounge
  // router is used.
  std::unique_ptr<SettingsScreen> open(int width, std::optional<QString> section = std::nullopt,
                                       AppRouter* on = nullptr) {
    ServiceRegistry& registry = ServiceRegistry::instance();
    SettingsScreen::Inputs inputs;
    inputs.section = std::move(section);
    inputs.backupCubit = registry.get<BackupCubit>();
    inputs.setupProgress = registry.get<SetupProgressCubit>();
    // Stands in for the real collection of diagnostics. The text is read from the fixture when the
    // screen asks for it, so the copy test has a known value to compare with.
    inputs.collectReport = [this](const QString&) { return QtFuture::makeReadyFuture(report); };
    auto screen = std::make_unique<SettingsScreen>(on ? *on : *router, registry.get<SettingsCubit>(), inputs);
    testing::showAndSettle(screen.get(), QSize(width, 768));
    // EXPECT rather than ASSERT, because ASSERT can only return from a function without a result.
    // If the load never ends, the failure is recorded and the screen is still returned.
    EXPECT_TRUE(QTest::qWaitFor([&] {
      return screen->hasLoaded() && !screen->cubit()->state().isLoading;
    }));
    settle();
    return screen;
  }

  // Searches the whole tree below root and gives null when no object has both the name and the
  // type, which the tests also use to show that a widget is absent. It is static so that lambdas
  // without a capture can call it.
  template <class W = QWidget>
  static W* find(QObject* root, const QString& key) {
    return root->findChild<W*>(key);
  }

  // Built from the host's sign-in and preferences, which the base class must have ready before
  // this initializer runs.
  std::unique_ptr<AppRouter> router = std::make_unique<AppRouter>(AppEdition::lounge, *signIn, preferences);
  QString report = QStringLiteral("التطبيق: Orvanta");
};

TEST_F(SettingsScreenTest, RailFromAThousandWideAndEverySectionShown) {
  signInAs(UserRole::admin);
  auto screen = open(1366);
  EXPECT_TRUE(screen->isRailLayout());
  EXPECT_EQ(screen->selected(), Section::backup);
  // Beside the rail the page holds the chosen section only; each other one joins it when chosen.
  const auto blocksInPage = [](SettingsScreen* s) {
    int n = 0;
    // Counts only the direct children of the scrolled widget, so blocks that exist elsewhere in
    // the screen are left out.
    for (QObject* child : find<QScrollArea>(s, "settings-scroll")->widget()->children()) {
      n += child->objectName().startsWith(QStringLiteral("settings-block-")) ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(blocksInPage(screen.get()), 1);
  // The vectors are compared element by element, so this fixes the order of the sections as well
  // as which ones there are.
  const std::vector<Section> all{Section::backup,   Section::pricing, Section::loyalty, Section::resources,
                                 Section::printing, Section::general, Section::support, Section::about};
  EXPECT_EQ(screen->visibleSections(), all);
  for (Section section : all) {
    auto* rail = find<QAbstractButton>(screen.get(), "settings-rail-" + SettingsScreen::sectionKey(section));
    ASSERT_NE(rail, nullptr);
    QTest::mouseClick(rail, Qt::LeftButton);
    settle();
    EXPECT_EQ(screen->selected(), section);
    EXPECT_TRUE(find(screen.get(), "settings-block-" + SettingsScreen::sectionKey(section))->isVisible());
    // One other block is enough to show that the choice is exclusive: backup, or about while
    // backup itself is chosen. In the first round about has not been chosen yet, so its block must
    // already exist below the screen although it is not in the page.
    EXPECT_FALSE(find(screen.get(), "settings-block-" + SettingsScreen::sectionKey(section == Section::backup ? Section::about : Section::backup))
                     ->isVisible());
    testing::saveScreenshot(screen.get(), "settings_" + SettingsScreen::sectionKey(section) + "_1366", QSize(1366, 768));
  }
  // Chosen blocks stay in the page, so after a visit to each section the count has grown from 1 to
  // 8.
  EXPECT_EQ(blocksInPage(screen.get()), static_cast<int>(all.size()));
  // Tries both sides of the boundary: 999 has no rail and 1000 has one. The same screen is
  // resized, so the layout must also change both ways while it is open.
  screen->resize(999, 768);
  settle();
  EXPECT_FALSE(screen->isRailLayout());
  EXPECT_EQ(blocksInPage(screen.get()), static_cast<int>(all.size()));
  screen->resize(1000, 768);
  settle();
  EXPECT_TRUE(screen->isRailLayout());

  // The narrow column: every block one under another.
  auto narrow = open(760);
  // Nothing is chosen in this second screen, so its blocks must be visible from the layout alone
  // and not because of earlier clicks.
  EXPECT_FALSE(narrow->isRailLayout());
  auto* scroll = find<QScrollArea>(narrow.get(), "settings-scroll");
  for (Section section : all) {
    QWidget* block = find(narrow.get(), "settings-block-" + SettingsScreen::sectionKey(section));
    EXPECT_TRUE(block->isVisible());
    // The block's y position inside the scrolled widget is the scroll value that brings its top to
    // the top of the view. The scroll bar limits it for blocks near the end.
    scroll->verticalScrollBar()->setValue(block->mapTo(scroll->widget(), QPoint(0, 0)).y());
    settle();
    testing::saveScreenshot(narrow.get(), "settings_" + SettingsScreen::sectionKey(section) + "_760", QSize(760, 768));
  }
}

TEST_F(SettingsScreenTest, TheBackupSectionGrowsForItsStatusLinesAtEveryWidth) {
  signInAs(UserRole::admin);
  ServiceRegistry& registry = ServiceRegistry::instance();
  auto backups = registry.get<BackupPreferences>();
  // A folder that cannot be made (its parent is a file) and a failed automatic backup: every
  // optional line shows, and the backup asked for fails too.
  QFile blocker(folder.file(QStringLiteral("unplugged")));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  backups->setDirectory(blocker.fileName() + QStringLiteral("/backups"));
  for (const int width : {1366, 1024, 760}) {
    // Recorded before each opening, so every width starts from a failed automatic backup whatever
    // the pass before left behind.
    backups->recordFailure(DateTime::now(), QStringLiteral("disk"));
    auto screen = open(width, QStringLiteral("backup"));
    auto* section = find(screen.get(), "backup-section");
    ASSERT_NE(section, nullptr);
    const std::string where = std::to_string(width);
    EXPECT_NE(find(section, "backup-directory-unavailable"), nullptr) << where;
    EXPECT_NE(find(section, "backup-auto-failure"), nullptr) << where;
    QTest::mouseClick(find<AppButton>(section, "backup-create"), Qt::LeftButton);
    // Either result line ends the wait, so a backup that succeeded would not run into the timeout.
    // Twenty seconds replaces the usual five because a backup takes longer than a click.
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return find(screen.get(), "backup-failure-line") || find(screen.get(), "backup-success-line");
    }, 20000)) << where;
    settle();
    auto* scroll = find<QScrollArea>(screen.get(), "settings-scroll");
    scroll->verticalScrollBar()->setValue(section->mapTo(scroll->widget(), QPoint(0, 0)).y());
    settle();
    // Measured only now, after the result line has been added and laid out, because that is when
    // the section needs its greatest height.
    testing::expectNothingSqueezed(find(screen.get(), "backup-section"), where);
    testing::saveScreenshot(screen.get(), QStringLiteral("settings_backup_status_lines_%1").arg(width), QSize(width, 768));
  }
}

TEST_F(SettingsScreenTest, SectionsAndTheImportEntryFollowRightsAndEdition) {
  struct Case {
    UserRole role;
    // Exceptions to what the role gives by itself; a false value takes that permission away.
    PermissionGrants grants;
    AppEdition edition;
    bool loyalty;
    bool dataImport;
    bool resources;  // the venue screens' entries; a shop has none of them
  };
  // Each row moves something different: the withdrawn permission removes loyalty alone, the shop
  // edition removes the import and the venue entries but keeps loyalty, and the employee loses
  // loyalty and import but keeps the venue entries.
  const Case cases[] = {
      {UserRole::admin, {}, AppEdition::lounge, true, true, true},
      {UserRole::admin, {{Permission::manageLoyaltySettings, false}}, AppEdition::lounge, false, true, true},
      {UserRole::admin, {}, AppEdition::retail, true, false, false},
      {UserRole::employee, {}, AppEdition::lounge, false, false, true},
  };
  for (const Case& c : cases) {
    signInAs(c.role, c.grants);
    // Declared before the screen, which holds a reference to it, so it is destroyed after the
    // screen. It has preferences of its own, apart from the fixture's.
    AppRouter edition(c.edition, *signIn, testing::memoryPreferences());
    auto screen = open(1200, std::nullopt, &edition);
    // A reference into the screen, valid only while this round's screen lives.
    const auto& visible = screen->visibleSections();
    // Beside the rail a section's rows are made when it is first chosen: look through them all.
    for (Section section : visible) {
      QTest::mouseClick(find<QAbstractButton>(screen.get(), "settings-rail-" + SettingsScreen::sectionKey(section)),
                        Qt::LeftButton);
    }
    settle();
    // The list of sections and the rail are checked separately, so a section that is listed
    // without a button, or has a button without being listed, is noticed.
    EXPECT_EQ(std::find(visible.begin(), visible.end(), Section::loyalty) != visible.end(), c.loyalty);
    EXPECT_EQ(find(screen.get(), "settings-rail-loyalty") != nullptr, c.loyalty);
    EXPECT_EQ(find(screen.get(), "settings-data-import") != nullptr, c.dataImport);
    EXPECT_EQ(std::find(visible.begin(), visible.end(), Section::resources) != visible.end(), c.resources);
    EXPECT_EQ(find(screen.get(), "settings-resource-management") != nullptr, c.resources);
    EXPECT_EQ(find(screen.get(), "settings-pricing-plans") != nullptr, c.resources);
    // Only the shop names itself here; the lounge does it in the wizard.
    EXPECT_EQ(find(screen.get(), "settings-business-name") != nullptr, c.edition == AppEdition::retail);
  }
  // The employee row above builds the screen directly, without going through the route. The route
  // itself refuses an employee, so both are covered.
  EXPECT_FALSE(AppRoute::canAccess(AppRoutes::settings, UserRole::employee, QStringLiteral("employee-1"), AppEdition::lounge));
}

TEST_F(SettingsScreenTest, AnEmployeeSeesTheRefusalAndNoSuccess) {
  signInAs(UserRole::employee);
  auto screen = open(1200);
  QTest::mouseClick(find<QAbstractButton>(screen.get(), "settings-rail-general"), Qt::LeftButton);
  settle();
  auto* returns = find<AppSwitch>(screen.get(), "settings-employee-returns-switch");
  QTest::mouseClick(returns, Qt::LeftButton);
  // Waits for any message and compares the text afterwards, so a wrong message, such as one of
  // success, is reported with its words and not as a timeout.
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing::messageBarText(screen.get()) != QString(); }));
  EXPECT_EQ(MessageBar::current(screen.get())->text(), QStringLiteral("ليس لديك صلاحية تعديل هذه الإعدادات"));
  // The switch was clicked, but the key must not exist at all, not even with its default value.
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("returns.allowEmployeeReturns")));
}

TEST_F(SettingsScreenTest, TheTaxDialogReadsArabicDigitsAndChecksTheRange) {
  signInAs(UserRole::admin);
  auto screen = open(1366);
  QTest::mouseClick(find<QAbstractButton>(screen.get(), "settings-rail-pricing"), Qt::LeftButton);
  settle();
  // The field takes a percentage and the store keeps a fraction: ١٤ is saved as 0.14, and ١٤٫٥
  // with the Arabic decimal sign as 0.145. 100 is still accepted and becomes 1.0, while 100.01 is
  // not. A row with an error expects the save button to be disabled.
  struct Case {
    QString typed;
    QString error;
    std::optional<double> saved;
  };
  const Case cases[] = {
      {QStringLiteral("١٤"), {}, 0.14},
      {QStringLiteral("١٤٫٥"), {}, 0.145},
      {QStringLiteral("-1"), QStringLiteral("النسبة لا يمكن أن تكون سالبة"), std::nullopt},
      {QStringLiteral("100.01"), QStringLiteral("النسبة لا يمكن أن تتجاوز 100%"), std::nullopt},
      {QStringLiteral("abc"), QStringLiteral("أدخل رقمًا صحيحًا"), std::nullopt},
      {QStringLiteral("100"), {}, 1.0},
  };
  bool shot = false;
  for (const Case& c : cases) {
    QTest::mouseClick(find(screen.get(), "settings-tax-rate"), Qt::LeftButton);
    AppDialog* dialog = nullptr;
    // The assignment inside the condition is intended: each poll looks again and leaves the
    // pointer in dialog once it exists. ASSERT is needed because the lines below use that pointer.
    // The search starts at the window and not at the screen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = find<AppDialog>(screen->window(), "settings-tax-rate-dialog")); }));
    auto* field = dialog->findChild<QLineEdit*>("settings-tax-rate-field");
    // Selecting the present value first makes the typed text replace it; otherwise it would be
    // added to the rate already shown.
    field->selectAll();
    testing::typeText(field, c.typed);
    auto* save = dialog->findChild<AppButton*>("settings-tax-rate-save");
    EXPECT_EQ(save->isEnabled(), c.error.isEmpty()) << c.typed.toStdString();
    if (!shot) {
      testing::saveScreenshot(dialog, QStringLiteral("settings_tax_dialog"));
      shot = true;
    }
    // A typed minus stands before the digit, as typed ("-1", never "1-").
    if (c.typed == QLatin1String("-1")) {
      EXPECT_EQ(field->layoutDirection(), Qt::LeftToRight);
      testing::saveScreenshot(dialog, QStringLiteral("settings_tax_dialog_negative"));
    }
    // A refused value leaves the dialog open, so it is dismissed here. Otherwise the next round
    // would find this dialog and not the one its own click opens.
    if (!c.saved) {
      dialog->dismiss();
      settle();
      continue;
    }
    QTest::mouseClick(save, Qt::LeftButton);
    // Each accepted rate differs from the one accepted before it, 0.14, 0.145 and 1.0, so the wait
    // cannot be met by an older value.
    EXPECT_TRUE(QTest::qWaitFor([&] { return preferences->getDouble(QStringLiteral("taxRate")) == *c.saved; }))
        << c.typed.toStdString();
    settle();
  }
  // Depends on the last row of the table having saved 100. The value is shown as a percentage in
  // Arabic digits although the store holds 1.0.
  EXPECT_EQ(find<AppText>(screen.get(), "settings-tax-rate-value")->text(), QStringLiteral("١٠٠٪"));
}

// Enter in the field of a one-setting dialog is its "حفظ": the same check, and nothing saved
// while the check refuses.
TEST_F(SettingsScreenTest, EnterInAnEditDialogSavesAsItsSaveButtonDoes) {
  signInAs(UserRole::admin);
  auto screen = open(1366);
  // The names of the dialog and its field are formed from key with "-dialog" and "-field", so a
  // new row needs a setting that follows this naming.
  struct Case {
    const char* rail;
    const char* key;
    QString refused;
    QString accepted;
    // Asked twice in each round: it must be false after Enter on the refused text and true after
    // Enter on the accepted one.
    std::function<bool()> saved;
  };
  // The blanks around the name are there on purpose: Enter must store it trimmed.
  const QString printer = QStringLiteral("  EPSON-TM20  ");
  const Case cases[] = {
      {"settings-rail-pricing", "settings-tax-rate", QStringLiteral("-1"), QStringLiteral("١٤"),
       [&] { return preferences->getDouble(QStringLiteral("taxRate")) == 0.14; }},
      {"settings-rail-printing", "settings-printer-name", QString(101, QLatin1Char('p')), printer,
       [&] { return preferences->getString(QStringLiteral("receipts.printerName")) == printer.trimmed(); }},
  };
  for (const Case& c : cases) {
    const QString key = QString::fromLatin1(c.key);
    QTest::mouseClick(find<QAbstractButton>(screen.get(), QString::fromLatin1(c.rail)), Qt::LeftButton);
    settle();
    QTest::mouseClick(find(screen.get(), key), Qt::LeftButton);
    AppDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = find<AppDialog>(screen->window(), key + "-dialog")); })) << c.key;
    auto* field = dialog->findChild<QLineEdit*>(key + "-field");
    // The test never clicks the field, so this shows that the dialog gives it the focus by itself
    // and that an owner can type and press Enter at once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == field; })) << c.key;
    field->selectAll();
    testing::typeText(field, c.refused);
    QTest::keyClick(field, Qt::Key_Return);
    settle();
    // A refusal has to keep the dialog open with the text still in it, so that it can be
    // corrected. The same dialog then takes the accepted text.
    EXPECT_TRUE(dialog->isVisible()) << c.key << ": a refused value stays in the dialog";
    EXPECT_FALSE(c.saved()) << c.key;
    if (key == QLatin1String("settings-tax-rate")) {
      testing::saveScreenshot(dialog, QStringLiteral("settings_tax_dialog_enter_refused"), dialog->size());
    }

    field->selectAll();
    testing::typeText(field, c.accepted);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return c.saved(); })) << c.key;
    // Waits for the dialog to be gone and not merely for the value to be stored, since the next
    // round clicks the screen that the dialog covers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return find<AppDialog>(screen->window(), key + "-dialog") == nullptr; })) << c.key;
    settle();
  }
  EXPECT_EQ(MessageBar::current(screen.get())->text(), QStringLiteral("تم حفظ الإعدادات بنجاح"));
}

TEST_F(SettingsScreenTest, PrintingOpensFromTheQueryAndItsRowsFollowTheConnection) {
  signInAs(UserRole::admin);
  auto screen = open(1366, QStringLiteral("printing"));
  EXPECT_EQ(screen->selected(), Section::printing);
  EXPECT_EQ(screen->cubit()->state().failedPrintJobsCount, 0);
  // The button is there exactly once even with no failed jobs; it is disabled rather than hidden.
  EXPECT_EQ(screen->findChildren<AppButton*>("settings-retry-print").size(), 1);
  EXPECT_FALSE(find<AppButton>(screen.get(), "settings-retry-print")->isEnabled());
  EXPECT_EQ(find<AppText>(screen.get(), "settings-connection-subtitle")->text(), QStringLiteral("نص عبر طابعة النظام"));
  EXPECT_EQ(find<AppText>(screen.get(), "settings-printer-name-value")->text(), QStringLiteral("الطابعة الافتراضية"));

  // No printer name is stored in either case, but the row reads differently: a system connection
  // falls back to the default printer, while a network connection shows that nothing is set.
  testing::await(screen->cubit()->updatePrinterConnection(PrinterConnection::escPosNetwork));
  settle();
  EXPECT_EQ(find<AppText>(screen.get(), "settings-printer-name-value")->text(), QStringLiteral("غير محدد"));
  testing::saveScreenshot(screen.get(), QStringLiteral("settings_printing_network_1366"), QSize(1366, 768));

  // A name of 100 characters within blanks is saved trimmed; 101 are refused by the dialog.
  const QString hundred(100, QLatin1Char('p'));
  // The first text is 104 characters long and 100 once trimmed, so the limit of 100 must be
  // applied after trimming, and the field must not cut the text while it is typed.
  for (const QString& typed : {QStringLiteral("  ") + hundred + QStringLiteral("  "), hundred + QLatin1Char('p')}) {
    QTest::mouseClick(find(screen.get(), "settings-printer-name"), Qt::LeftButton);
    AppDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = find<AppDialog>(screen->window(), "settings-printer-name-dialog")); }));
    auto* field = dialog->findChild<QLineEdit*>("settings-printer-name-field");
    field->clear();
    testing::typeText(field, typed);
    auto* save = dialog->findChild<AppButton*>("settings-printer-name-save");
    // Applies the dialog's own rule to choose the branch: here the button must be disabled and
    // nothing is saved.
    if (typed.trimmed().size() > 100) {
      EXPECT_FALSE(save->isEnabled());
      dialog->dismiss();
      settle();
      continue;
    }
    QTest::mouseClick(save, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return preferences->getString(QStringLiteral("receipts.printerName")) == hundred; }));
    settle();
  }

  // On a narrow window the printing block is scrolled into view.
  auto narrow = open(760, QStringLiteral("printing"));
  settle();
  auto* scroll = find<QScrollArea>(narrow.get(), "settings-scroll");
  // Printing is not the first block, so any value above 0 shows that the page has moved towards
  // it. The wait allows for scrolling that happens after the layout.
  EXPECT_TRUE(QTest::qWaitFor([&] { return scroll->verticalScrollBar()->value() > 0; }));
}

TEST_F(SettingsScreenTest, TheTestPrintButtonPrintsOnTheConfiguredPrinterAndTellsTheOutcome) {
  signInAs(UserRole::admin);
  testing::FakeNetworkPrinter printer;
  // Written straight into the store before the screen opens, so that its first load already finds
  // the network printer.
  preferences->setString(QStringLiteral("receipts.connection"), QStringLiteral("escpos_network"));
  preferences->setString(QStringLiteral("receipts.printerName"), printer.address());
  auto screen = open(1366, QStringLiteral("printing"));
  EXPECT_EQ(find<AppText>(screen.get(), "settings-printer-name-value")->text(), printer.address());
  QTest::mouseClick(find<AppButton>(screen.get(), "settings-test-print"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing::messageBarText(screen.get()) == "تم إرسال إيصال تجربة للطابعة"; }));
  EXPECT_EQ(MessageBar::current(screen.get())->kind(), MessageKind::success);
  // The success message alone could come from the cubit, so the printer is asked too: it must have
  // received something that is not empty.
  EXPECT_FALSE(printer.received().front().isEmpty());
  settle();
  // The message bar is passing, so the outcome must also remain in the section's own status line.
  EXPECT_EQ(find<AppText>(screen.get(), "settings-print-status")->text(), QStringLiteral("تم إرسال إيصال تجربة للطابعة"));
  testing::saveScreenshot(screen.get(), QStringLiteral("settings_printing_after_test_1366"), QSize(1366, 768));
}

TEST_F(SettingsScreenTest, SupportCopiesTheReportOnceAndOpensTheMail) {
  signInAs(UserRole::admin);
  auto launcher = std::make_shared<RecordingUrlLauncher>();
  // Installed before the screen is opened, so that the support section finds this launcher and not
  // the one of the platform.
  PlatformChannels::instance().installForTesting(launcher);
  auto screen = open(1366);
  QTest::mouseClick(find<QAbstractButton>(screen.get(), "settings-rail-support"), Qt::LeftButton);
  settle();
  auto* copy = find<AppButton>(screen.get(), "support-copy-diagnostics");
  QTest::mouseClick(copy, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing::messageBarText(screen.get()) == "تم نسخ معلومات التشخيص"; }));
  // The clipboard must hold the fixture's report unchanged, which shows that the text came from
  // collectReport.
  EXPECT_EQ(QApplication::clipboard()->text(), report);
  EXPECT_TRUE(copy->isEnabled());

  QTest::mouseClick(find(screen.get(), "support-email"), Qt::LeftButton);
  // Read straight after the click without waiting, so the launch has to start within the click
  // itself.
  EXPECT_EQ(launcher->launched.scheme(), QStringLiteral("mailto"));
  EXPECT_EQ(launcher->launched.path(), SupportSection::kSupportEmail);
  // Compares the encoded form because that is what a mail program receives: the Arabic word as
  // percent-encoded UTF-8 and the space as %20, not as a plus sign.
  EXPECT_TRUE(launcher->launched.toString(QUrl::FullyEncoded).contains(QStringLiteral("subject=%D8%AF%D8%B9%D9%85%20Orvanta")));
  // The address is isolated as left-to-right text so that it keeps its order inside the Arabic
  // sentence. A plain address in the expected text would not match.
  const QString noMail = "تعذر فتح البريد. تواصل عبر " + leftToRightIsolate(SupportSection::kSupportEmail);
  // Gives a message that is shown late the chance to appear, so that the check for its absence
  // means something.
  QCoreApplication::processEvents();
  EXPECT_NE(testing::messageBarText(screen.get()), noMail);
  // The mail program did not open: the link was offered but nothing took it.
  launcher->opens = false;
  QTest::mouseClick(find(screen.get(), "support-email"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return testing::messageBarText(screen.get()) == noMail; }));
  testing::saveScreenshot(screen.get(), QStringLiteral("settings_support_no_mail_1024"), QSize(1024, 768));
  // The next case expects the same text, so the message is hidden first; otherwise the old one
  // would satisfy the check.
  MessageBar::current(screen.get())->hide();
  launcher->available = false;
  QTest::mouseClick(find(screen.get(), "support-email"), Qt::LeftButton);
  // No wait here, unlike in the case before: canLaunch answers at once, so the message must be up
  // when the click returns.
  EXPECT_EQ(testing::messageBarText(screen.get()), noMail);
}

TEST_F(SettingsScreenTest, TheChecklistReadsWaitingUntilTheFirstReadAndThenTheData) {
  signInAs(UserRole::admin);
  auto screen = open(1366);
  QTest::mouseClick(find<QAbstractButton>(screen.get(), "settings-rail-about"), Qt::LeftButton);
  auto* about = screen->findChild<AboutSection*>();
  // The snapshot is empty until the first read has finished, and the statuses are worth checking
  // only when it is there and no read is running.
  EXPECT_TRUE(QTest::qWaitFor([&] { return about->progress()->state().snapshot.has_value() && !about->progress()->state().isBusy; }));
  settle();
  EXPECT_EQ(find<AppText>(screen.get(), "about-setup-name-status")->text(), QStringLiteral("بانتظار الإعداد"));
  EXPECT_NE(find(screen.get(), "about-setup-open"), nullptr);
  // The printer row opens the printing section in the rail.
  QTest::mouseClick(find(screen.get(), "about-setup-printer"), Qt::LeftButton);
  settle();
  EXPECT_EQ(screen->selected(), Section::printing);

  // The resources rows and the checklist lead to the landed screens.
  QTest::mouseClick(find<QAbstractButton>(screen.get(), "settings-rail-resources"), Qt::LeftButton);
  settle();
  // The click only changes the router's location. The test holds the screen itself, so it stays
  // usable and the next row can be clicked without going back.
  QTest::mouseClick(find(screen.get(), "settings-pricing-plans"), Qt::LeftButton);
  EXPECT_EQ(router->location(), AppRoutes::pricingPlans);
  QTest::mouseClick(find(screen.get(), "settings-resource-management"), Qt::LeftButton);
  EXPECT_EQ(router->location(), AppRoutes::resourceManagement);
  QTest::mouseClick(find<QAbstractButton>(screen.get(), "settings-rail-about"), Qt::LeftButton);
  settle();
  QTest::mouseClick(find(screen.get(), "about-setup-staff"), Qt::LeftButton);
  EXPECT_EQ(router->location(), AppRoutes::users);
}

class SetupWizardScreenTest : public testing::SettingsScreensHost {
 protected:
  // Opens the wizard and waits until it has a snapshot and no read is running, so the statuses
  // tests look at come from the data.
  std::unique_ptr<SetupWizardScreen> open(int width) {
    auto progress = ServiceRegistry::instance().get<SetupProgressCubit>();
    auto screen = std::make_unique<SetupWizardScreen>(*router, progress);
    testing::showAndSettle(screen.get(), QSize(width, 768));
    EXPECT_TRUE(QTest::qWaitFor([&] { return progress->state().snapshot && !progress->state().isBusy; }));
    settle();
    return screen;
  }
  // The step must be one the wizard has, because the label is used without a check for null.
  QString status(QWidget* screen, const QString& step) {
    return screen->findChild<AppText*>("setup-" + step + "-status")->text();
  }
  // Needed after a test writes to the database or the preferences directly, since the wizard is
  // not told of such changes. The wait relies on isBusy being set by the time refresh returns;
  // otherwise it would end before the read.
  void refreshed(SetupWizardScreen* screen) {
    (void)screen->progress()->refresh();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !screen->progress()->state().isBusy; }));
    settle();
  }
  void execute(const std::string& sql, const SqlArgs& args) {
    // Runs on the database's worker, like the other direct statements in these tests, and not on
    // the thread of the widgets.
    testing::onWorker(*database, [&](AppDatabase& db) { db.execute(sql, args); });
  }

  std::unique_ptr<AppRouter> router = std::make_unique<AppRouter>(AppEdition::lounge, *signIn, preferences);
};

TEST_F(SetupWizardScreenTest, ANewOwnerWalksFromNothingToAFinishedSetup) {
  signInAs(UserRole::admin);
  preferences->setBool(QStringLiteral("setup_wizard_pending"), true);
  auto screen = open(1366);
  auto* finish = screen->findChild<AppButton*>("setup-finish");
  // The seven steps, which the counter checked below as ٠/٧ has to match.
  for (const char* step : {"name", "resources", "pricing", "products", "printer", "staff", "backup"}) {
    EXPECT_EQ(status(screen.get(), step), QStringLiteral("بانتظار الإعداد")) << step;
  }
  EXPECT_FALSE(finish->isEnabled());
  bool counterShown = false;
  // The counter is one of several texts inside the progress widget and is not looked up by name,
  // so the texts are searched for it.
  for (auto* text : screen->findChild<QWidget*>("setup-progress")->findChildren<AppText*>()) {
    counterShown = counterShown || text->text() == QStringLiteral("٠/٧");
  }
  EXPECT_TRUE(counterShown) << "the progress counter is written in the screen's digits";
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_0_fresh_1366"), QSize(1366, 768));
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_0_fresh_760"), QSize(760, 900));

  // "فتح" on the name moves the focus to the field and goes nowhere.
  const QString before = router->location();
  QTest::mouseClick(screen->findChild<AppButton*>("setup-name-open"), Qt::LeftButton);
  // Asks the screen for its focused child, which Qt remembers even when the window itself is not
  // active.
  EXPECT_EQ(screen->focusWidget(), screen->findChild<QLineEdit*>("setup-name-field"));
  EXPECT_EQ(router->location(), before);

  // A placeholder is refused by the field; a real name is stored trimmed.
  auto* field = screen->findChild<QLineEdit*>("setup-name-field");
  testing::typeText(field, QStringLiteral(" Orvanta "));
  QTest::mouseClick(screen->findChild<AppButton*>("setup-name-save"), Qt::LeftButton);
  EXPECT_FALSE(preferences->containsKey(QStringLiteral("cafeName")));
  field->clear();
  testing::typeText(field, QStringLiteral("  صالة النجوم  "));
  QTest::mouseClick(screen->findChild<AppButton*>("setup-name-save"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return status(screen.get(), "name") == QStringLiteral("مكتمل"); }));
  EXPECT_EQ(preferences->getString(QStringLiteral("cafeName")), QStringLiteral("صالة النجوم"));
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_1_name"), QSize(1366, 768));

  const QString when = QStringLiteral("2026-03-14T10:00:00.000 +02:00");
  // The steps are completed one by one by writing their data directly, each followed by a refresh,
  // so each picture shows one more finished step.
  execute("INSERT INTO resources (id, name, type, status, hourly_rate, created_at, updated_at) "
          "VALUES (?, 'PS5 ١', 'ps5', 'available', 1000, ?, ?)",
          {testing::testId(1), when, when});
  refreshed(screen.get());
  EXPECT_EQ(status(screen.get(), "resources"), QStringLiteral("مكتمل"));
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_2_resources"), QSize(1366, 768));
  execute("INSERT INTO pricing_plans (id, name, hourly_rate, created_at, updated_at) VALUES (?, 'ساعة', 1500, ?, ?)",
          {testing::testId(2), when, when});
  refreshed(screen.get());
  // Name, resources and pricing are enough to finish. Products, printer, staff and backup are
  // still open at this point and must not hold the button back.
  EXPECT_TRUE(finish->isEnabled());
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_3_pricing"), QSize(1366, 768));
  execute("INSERT INTO products (id, name, category_id, price, cost_price, created_at, updated_at) "
          "VALUES (?, 'قهوة', (SELECT id FROM categories LIMIT 1), 100, 50, ?, ?)",
          {testing::testId(3), when, when});
  refreshed(screen.get());
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_4_products"), QSize(1366, 768));
  preferences->setString(QStringLiteral("receipts.printerName"), QStringLiteral("XP-80"));
  refreshed(screen.get());
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_5_printer"), QSize(1366, 768));
  // The signed-in administrator was there from the start while this step was waiting, so it takes
  // a further user to complete it.
  testing::seedUser(*database, {.username = QStringLiteral("cashier")});
  refreshed(screen.get());
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_6_staff"), QSize(1366, 768));
  preferences->setString(QStringLiteral("backup.directory"), folder.path());
  refreshed(screen.get());
  // Counts the completed steps together, which also covers those whose own status label was not
  // read above.
  EXPECT_EQ(screen->progress()->state().snapshot->completed(), 7);
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_7_backup"), QSize(1366, 768));
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_7_backup_760"), QSize(760, 900));

  QTest::mouseClick(finish, Qt::LeftButton);
  // The flag and the navigation are awaited separately, because finishing has to do both and the
  // test assumes no order between them.
  EXPECT_TRUE(QTest::qWaitFor([&] { return preferences->getBool(QStringLiteral("setup_wizard_pending")) == false; }));
  EXPECT_TRUE(QTest::qWaitFor([&] { return router->location() == AppRoutes::dashboard; }));
  // With the flag cleared, the owner's landing route is the dashboard, so the wizard does not come
  // back at the next sign-in.
  EXPECT_EQ(router->landingRouteFor(testing::userWith(adminId, UserRole::admin)), AppRoutes::dashboard);
}

// A step's row keeps its height when its "فتح" goes, so the rows do not move under the owner.
TEST_F(SetupWizardScreenTest, AStepsRowKeepsItsHeightWhenItIsDone) {
  signInAs(UserRole::admin);
  auto screen = open(1024);
  // The window is made low so that the page has to scroll; a later check stops the test if it does
  // not, since the position would then prove nothing.
  screen->resize(1024, 420);
  settle();
  auto* field = screen->findChild<QLineEdit*>("setup-name-field");
  // The scroll area is recognised by its content, the one that contains the name field, and not by
  // an object name.
  QScrollArea* page = nullptr;
  for (auto* area : screen->findChildren<QScrollArea*>()) {
    if (area->widget() && area->widget()->isAncestorOf(field)) page = area;
  }
  ASSERT_NE(page, nullptr);
  ASSERT_GT(page->verticalScrollBar()->maximum(), 0) << "the page does not scroll at this height";
  auto* row = screen->findChild<QWidget*>("setup-name");
  // Taken while the row still has its open button, so it is the height to be kept once the button
  // is gone.
  const int rowHeight = row->height();
  ASSERT_NE(screen->findChild<AppButton*>("setup-name-open"), nullptr);

  page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
  settle();
  // Noted before the typing, the change of focus and the save, so none of the three may move the
  // page.
  const int scrolledTo = page->verticalScrollBar()->value();
  testing::typeText(field, QStringLiteral("صالة النجوم"));
  auto* save = screen->findChild<AppButton*>("setup-name-save");
  save->setFocus();
  QTest::mouseClick(save, Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return status(screen.get(), "name") == QStringLiteral("مكتمل"); }));
  settle();
  EXPECT_EQ(screen->findChild<AppButton*>("setup-name-open"), nullptr);
  EXPECT_EQ(screen->findChild<QWidget*>("setup-name")->height(), rowHeight);
  // The next row is still unfinished and keeps its button. Equal heights mean that finished and
  // unfinished rows line up.
  EXPECT_EQ(screen->findChild<QWidget*>("setup-resources")->height(), rowHeight);
  // Saving leaves the page where the owner was.
  EXPECT_EQ(page->verticalScrollBar()->value(), scrolledTo) << "the page scrolls to " << page->verticalScrollBar()->maximum();
  testing::saveScreenshot(screen.get(), QStringLiteral("setup_wizard_name_saved_1024"), QSize(1024, 420));
}

// A step opened from the wizard is pushed over it; once it is closed the wizard reads again.
TEST_F(SetupWizardScreenTest, ReturningFromAStepReadsTheProgressAgain) {
  signInAs(UserRole::admin);
  // The router has to be at the wizard first, so that the step opened next has something beneath
  // it to return to.
  router->go(AppRoutes::setupWizard);
  ASSERT_TRUE(QTest::qWaitFor([&] { return router->location() == AppRoutes::setupWizard; }));
  auto screen = open(1366);
  QTest::mouseClick(screen->findChild<AppButton*>("setup-products-open"), Qt::LeftButton);
  EXPECT_EQ(router->location(), AppRoutes::inventory);
  // Being able to pop shows that the step was put on top of the wizard and did not replace it.
  EXPECT_TRUE(router->canPop());
  const QString when = QStringLiteral("2026-03-14T10:00:00.000 +02:00");
  execute("INSERT INTO products (id, name, category_id, price, cost_price, created_at, updated_at) "
          "VALUES (?, 'قهوة', (SELECT id FROM categories LIMIT 1), 100, 50, ?, ?)",
          {testing::testId(3), when, when});
  // The product is already in the database, yet the status has not changed. This shows that the
  // later change comes from returning and not from the insert.
  EXPECT_EQ(status(screen.get(), "products"), QStringLiteral("بانتظار الإعداد"));
  router->pop();
  EXPECT_TRUE(QTest::qWaitFor([&] { return status(screen.get(), "products") == QStringLiteral("مكتمل"); }));
}

TEST_F(SetupWizardScreenTest, SkipLeavesForTheDashboardWithStepsMissing) {
  signInAs(UserRole::admin);
  preferences->setBool(QStringLiteral("setup_wizard_pending"), true);
  auto screen = open(1366);
  // No step has been completed, so finishing would not be possible here. Skipping must still clear
  // the flag, or the owner would be led to the wizard again.
  QTest::mouseClick(screen->findChild<AppButton*>("setup-skip"), Qt::LeftButton);
  EXPECT_TRUE(QTest::qWaitFor([&] { return router->location() == AppRoutes::dashboard; }));
  EXPECT_EQ(preferences->getBool(QStringLiteral("setup_wizard_pending")), false);
  EXPECT_EQ(router->landingRouteFor(testing::userWith(adminId, UserRole::admin)), AppRoutes::dashboard);
}

}  // namespace
}  // namespace orvanta
