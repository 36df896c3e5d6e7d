/*
 * Exercises the widgets the user meets around start-up: the failure and schema downgrade screens,
 * the inactivity sign-out of OrvantaApp, and the first painted frame of a full start. Two further
 * tests cover the handler for Qt's own messages and the rule that decides which input counts as
 * activity. Widgets are found by object name, so those names are part of what is tested. The
 * registry, the route table's page builders and the instance lock outlive a single test, so the
 * tests that depend on them reset them.
 */
#include "core/backup/app_instance_lock.h"
#include "core/config/data_folder.h"
#include "core/config/preferences_store.h"
#include "core/di/core_registrations.h"
#include "core/database/database_gate.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/services/user_activity_detector.h"
#include "core/utils/logger.h"
#include "main/orvanta_app.h"
#include "main/orvanta_application.h"
#include "main/schema_downgrade_screen.h"
#include "main/startup.h"
#include "main/startup_failure_screen.h"

#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "core/widgets/message_bar.h"
#include "support/fake_countdown.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/screenshot.h"
#include "support/log_capture.h"
#include "support/registry_scope.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <optional>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

// Looks for an AppText first and then for a plain QLabel of the same name. A missing widget yields
// a text naming the key, so the comparison fails with a readable message instead of a null
// pointer.
QString shownText(const QWidget& screen, const char* key) {
  QString text;
  if (const auto* kit = screen.findChild<AppText*>(QString::fromLatin1(key))) text = kit->text();
  else if (const auto* label = screen.findChild<QLabel*>(QString::fromLatin1(key))) text = label->text();
  else return QStringLiteral("<missing %1>").arg(QString::fromLatin1(key));
  // U+2066 and U+2069 are invisible marks that isolate left-to-right text inside Arabic. Removing
  // them lets the tests write the expected strings plainly, such as "31".
  return text.remove(QChar(0x2066)).remove(QChar(0x2069));
}

TEST(StartupFailureScreen, ShowsTheTitleInBoldOverTheMessageAndNothingToPress) {
  StartupFailureScreen screen(QStringLiteral("Orvanta يعمل بالفعل"), QStringLiteral("أغلق النسخة المفتوحة ثم أعد المحاولة"));
  EXPECT_EQ(shownText(screen, "startup-failure-title"), QStringLiteral("Orvanta يعمل بالفعل"));
  EXPECT_EQ(shownText(screen, "startup-failure-message"), QStringLiteral("أغلق النسخة المفتوحة ثم أعد المحاولة"));
  const auto* title = screen.findChild<AppText*>(QStringLiteral("startup-failure-title"));
  EXPECT_EQ(title->style().weight, 700);
  // A title that begins with a Latin word still reads from the right.
  EXPECT_TRUE(title->isRightToLeftText());
  // The screen offers no action of its own, so a button of whatever kind added to it fails here.
  EXPECT_TRUE(screen.findChildren<QAbstractButton*>().isEmpty());
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("startup_failure_running_1366"), QSize(1366, 768));
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("startup_failure_running_narrow"), QSize(390, 700));
}

TEST(StartupFailureScreen, ALongReasonWrapsInsideTheWindow) {
  // The first value names the screenshot, the second is the message the program shows.
  const std::pair<QString, QString> reasons[] = {
      {QStringLiteral("startup_failure_data_folder_read_only"), kDataFolderReadOnlyMessage},
      {QStringLiteral("startup_failure_database_not_a_file"), kDatabaseNotAFileMessage},
  };
  for (const auto& [name, message] : reasons) {
    StartupFailureScreen screen(QStringLiteral("تعذّر فتح قاعدة البيانات"), message);
    EXPECT_EQ(shownText(screen, "startup-failure-message"), message);
    for (const QSize size : {QSize(1366, 768), QSize(390, 700)}) {
      // Comes before the geometry checks, which measure the layout at the size passed here.
      orvanta::testing::saveScreenshot(&screen, name + QStringLiteral("_%1").arg(size.width()), size);
      const auto* text = screen.findChild<QWidget*>(QStringLiteral("startup-failure-message"));
      ASSERT_NE(text, nullptr);
      // Both edges are mapped into the screen's coordinates. Right-to-left text that fails to wrap
      // can run out on the left, so checking the right edge alone would not be enough.
      EXPECT_LE(text->mapTo(&screen, QPoint(text->width(), 0)).x(), screen.width()) << name.toStdString();
      EXPECT_GE(text->mapTo(&screen, QPoint(0, 0)).x(), 0) << name.toStdString();
    }
  }
}

TEST(SchemaDowngradeScreen, ShowsStoredBeforeSupportedAndCopiesTheSupportText) {
  // The stored version comes first and the supported one second. They differ, so swapping them
  // anywhere on the way to the labels would show.
  SchemaDowngradeBlockedScreen screen(31, 30, QStringLiteral("1.4.0+12"));
  EXPECT_EQ(shownText(screen, "schema-downgrade-title"), QStringLiteral("قاعدة البيانات أحدث من هذا الإصدار"));
  EXPECT_EQ(shownText(screen, "schema-downgrade-stored"), "31");
  EXPECT_EQ(shownText(screen, "schema-downgrade-supported"), "30");
  EXPECT_EQ(shownText(screen, "schema-downgrade-app-version"), "1.4.0+12");

  const QString details = screen.supportDetails();
  EXPECT_EQ(details, QStringLiteral("Orvanta — قاعدة بيانات أحدث من التطبيق\n"
                                    "إصدار التطبيق: 1.4.0+12\n"
                                    "إصدار قاعدة البيانات المخزنة: 31\n"
                                    "أحدث إصدار مدعوم في هذا التطبيق: 30\n"
                                    "الدعم: support@orvanta.app"));

  // The widths and the clicks below need a screen that is shown and laid out.
  orvanta::testing::showAndSettle(&screen, QSize(1366, 768));
  auto* close = screen.findChild<AppButton*>(QStringLiteral("schema-downgrade-close"));
  auto* copy = screen.findChild<AppButton*>(QStringLiteral("schema-downgrade-copy"));
  ASSERT_NE(close, nullptr);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(close->kind(), ButtonKind::filled);
  EXPECT_EQ(copy->kind(), ButtonKind::outlined);
  EXPECT_FALSE(copy->appIcon().isNull());
  // The card takes the width it has, up to 560.
  EXPECT_EQ(screen.findChild<QWidget*>(QStringLiteral("schema-downgrade-card"))->width(), 560);
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("schema_downgrade_1366"), QSize(1366, 768));
  orvanta::testing::saveScreenshot(&screen, QStringLiteral("schema_downgrade_narrow"), QSize(390, 760));
  // No message stands before the click, so the one found afterwards comes from copying.
  EXPECT_EQ(MessageBar::current(&screen), nullptr);
  QTest::mouseClick(copy, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), details);
  ASSERT_NE(MessageBar::current(&screen), nullptr);
  EXPECT_EQ(MessageBar::current(&screen)->text(), QStringLiteral("تم نسخ تفاصيل الدعم"));
}

TEST(SchemaDowngradeScreen, CloseEndsTheEventLoopWithCodeZero) {
  SchemaDowngradeBlockedScreen screen(31, 30, QStringLiteral("1.0.0"));
  // Starts at a value the close button does not produce, so the 0 has to come from the event loop.
  int code = -1;
  // Fires once exec() is running. Clicking before that would ask a loop to end that has not begun.
  QTimer::singleShot(0, [&] {
    QTest::mouseClick(screen.findChild<AppButton*>(QStringLiteral("schema-downgrade-close")), Qt::LeftButton);
  });
  // If the button does not end the loop, this does after five seconds, and the test fails on 99
  // instead of hanging.
  QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
  code = QCoreApplication::exec();
  EXPECT_EQ(code, 0);
}

class OrvantaAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The route table's page builders are process-wide: a start-up run earlier in this program
    // leaves the real pages behind, which would ask the empty registry below for their holders.
    for (const RouteDefinition& route : AppRouter::routes()) AppRouter::setPageBuilder(route.path, {});
    // The registry starts empty and receives just the three entries below, which is why real page
    // builders have to be gone by now.
    registry_.emplace(testing::RegistryScope::Start::empty);
    signIn_ = std::make_shared<testing::FakeSignIn>();
    // The same object stays in signIn_, so a test can answer the account question and count the
    // sign-outs that the app causes. It is registered under the interface by which it is looked
    // up.
    registry_->registry().registerSingleton<SignInStateSource>(signIn_);
    registry_->registry().registerSingleton<AppEdition>(std::make_shared<AppEdition>(AppEdition::lounge));
    registry_->registry().registerSingleton<PreferencesStore>(testing::memoryPreferences());
  }
  void TearDown() override { registry_.reset(); }

  // Optional, so that the scope begins inside SetUp, after the page builders are cleared, and ends
  // in TearDown.
  std::optional<testing::RegistryScope> registry_;
  std::shared_ptr<testing::FakeSignIn> signIn_;
};

TEST_F(OrvantaAppTest, InactivitySignsOutEvenOnTheSignInScreenAndReturnsThroughTheStart) {
  OrvantaApp app(300ms);
  EXPECT_FALSE(app.autoLogoutService().isRunning());  // not before it is shown
  app.show();
  EXPECT_TRUE(app.autoLogoutService().isRunning());
  // The route leaves the start only once it is known whether accounts exist; with some present it
  // goes to the sign-in page.
  signIn_->answerHasUsers(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return app.router().location() == "/login"; }));

  // The countdown is 300 ms and the wait allows 3 seconds, which leaves room for a slow machine.
  ASSERT_TRUE(QTest::qWaitFor([&] { return signIn_->logouts == 1; }, 3000));
  // Signing out leads back to "/", where the account question is open again, so a second answer is
  // needed to reach "/login".
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.router().location() == "/"; }));
  signIn_->answerHasUsers(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return app.router().location() == "/login"; }));
}

TEST_F(OrvantaAppTest, KeyPressesAndClicksCountAsActivityButHoveringDoesNot) {
  // The limits below follow from these 2000 ms. A test waits until less than 1500 remain, then
  // acts: more than 1800 left means the countdown restarted, with 200 ms allowed for delay, and
  // less than 1500 means it did not.
  OrvantaApp app(2000ms);
  // A child of the app, so its input passes through the window being watched, and it is deleted
  // along with it.
  auto* field = new QLineEdit(&app);
  app.show();
  AutoLogoutService& service = app.autoLogoutService();

  ASSERT_TRUE(QTest::qWaitFor([&] { return service.remainingTime() < 1500; }));
  QTest::keyClicks(field, QStringLiteral("6221155"));  // a barcode scanner typing
  EXPECT_GT(service.remainingTime(), 1800);

  ASSERT_TRUE(QTest::qWaitFor([&] { return service.remainingTime() < 1500; }));
  // A move with no button held must leave the countdown running down.
  QTest::mouseMove(field, QPoint(3, 3));
  EXPECT_LT(service.remainingTime(), 1500);
  QTest::mouseClick(field, Qt::LeftButton);
  EXPECT_GT(service.remainingTime(), 1800);
}

TEST_F(OrvantaAppTest, ClosingTheRootStopsTheCountdownAndLeavesTheSignInHolder) {
  testing::FakeTimers timers;
  auto app = std::make_unique<OrvantaApp>(100ms);
  // Replaced before show(), because showing the app is what starts the countdown.
  app->autoLogoutService().setCountdownForTesting(timers.countdown());
  app->show();
  app.reset();
  timers.advance(300ms);  // three countdowns: none signs out
  EXPECT_EQ(signIn_->logouts, 0);
  // The app uses the sign-in holder without owning it, so closing the app must not take it out of
  // the registry.
  EXPECT_TRUE(ServiceRegistry::instance().isCreated<SignInStateSource>());
}

// Records, at the first paint of anything inside the screen named `screen`, which scroll bars of
// the window were showing.
class FirstFrameProbe : public QObject {
 public:
  // The filter sits on the application, because a paint event goes to the child widget being
  // painted and a filter on the window alone would miss it. The window is kept by reference and
  // has to outlive the probe.
  FirstFrameProbe(QWidget& window, QString screen) : window_(window), screen_(std::move(screen)) {
    qApp->installEventFilter(this);
  }
  ~FirstFrameProbe() override { qApp->removeEventFilter(this); }
  bool painted = false;
  QStringList scrollBarsShown;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    // After the first match, painted stays true and later frames are ignored, so the recorded
    // scroll bars belong to that one frame. Events of other windows are passed over too.
    if (painted || event->type() != QEvent::Paint || widget == nullptr || widget->window() != &window_) return false;
    // Climbs from the painted widget to its parents, so a paint of a button deep inside the screen
    // counts as a paint of the screen.
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
      if (w->objectName() != screen_) continue;
      painted = true;
      for (const QScrollBar* bar : window_.findChildren<QScrollBar*>()) {
        if (bar->isVisible()) scrollBarsShown << bar->parentWidget()->objectName();
      }
      break;
    }
    // The probe only watches: returning false lets the event go on to the widget, which still
    // paints.
    return false;
  }

 private:
  QWidget& window_;
  QString screen_;
};

// The whole start over a new data folder: the first frame of the first screen is already its
// settled layout. Its panel puts its page into its scroll area while it is shown; left to the event
// loop, the layouts that asks for came after the first paint, which showed both scroll bars of a
// page that fits and then painted the whole screen again.
TEST(StartupFirstFrame, PaintsTheFirstScreenAtItsSettledLayout) {
  testing::TempDataFolder folder;
  ServiceRegistry::resetInstanceForTesting();
  forgetApplicationSupportForTesting();
  StartupGates gates = StartupGates::standard();
  gates.resolveDataFolder = [&] { return folder.path(); };
  gates.openPreferences = [] {
    return QtFuture::makeReadyFuture(std::make_shared<PreferencesStore>(std::make_shared<testing::InMemoryPreferencesChannel>()));
  };
  gates.startBackupScheduler = [] {};
  {
    QMainWindow window;
    window.resize(1366, 768);
    // Installed before the start, so the first paint cannot slip past. Declared after the window,
    // so it is destroyed first.
    FirstFrameProbe probe(window, QStringLiteral("first-admin-setup-screen"));
    QStringList screens;
    startOrvanta(window, {}, [&](const QString& screen) { screens << screen; }, gates);
    // Generous, because the whole start runs here, including the creation of a new database.
    QTRY_VERIFY_WITH_TIMEOUT(probe.painted, 20000);
    // A new data folder has no accounts, so the start leads to the setup of the first
    // administrator.
    EXPECT_EQ(screens.last(), QStringLiteral("route:/first-admin-setup"));
    EXPECT_EQ(probe.scrollBarsShown, QStringList());
  }
  // The window is gone by now; this carries out the deletions it left to the event loop before the
  // registry is reset beneath them.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  AppInstanceLock::releaseForTesting();
  ServiceRegistry::resetInstanceForTesting();
  forgetApplicationSupportForTesting();
}

TEST(GlobalErrorHandler, LogsTheToolkitsErrorsWithAFixedPrefixAndNothingElse) {
  testing::LogCapture log;
  OrvantaApplication::installGlobalErrorHandler();
  // A second installation must not chain the handler to itself, or the one critical message would
  // be logged twice and the count below would be 2.
  OrvantaApplication::installGlobalErrorHandler();  // once is enough
  qCritical("QPainter::begin: Paint device returned engine == 0");
  // Below the level that is passed on, so it adds no record.
  qWarning("a warning is not an error");
  log.stop();
  const std::vector<LogRecord> logged = log.records();
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_EQ(logged[0].level, Logger::kError);
  EXPECT_EQ(logged[0].message, "Framework error: QPainter::begin: Paint device returned engine == 0");
}

TEST(UserActivity, ClassifiesInputEvents) {
  using E = QEvent;
  QMouseEvent press(E::MouseButtonPress, QPointF(), QPointF(), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // Hover and drag are both mouse moves with no button as their cause. They differ in the next
  // argument, the buttons held down, and that alone makes the drag an activity.
  QMouseEvent hover(E::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QMouseEvent drag(E::MouseMove, QPointF(), QPointF(), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QKeyEvent key(E::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
  // One ordinary notch of the wheel (120), which does not count as activity.
  QWheelEvent wheel(QPointF(), QPointF(), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                    false);
  EXPECT_TRUE(UserActivityDetector::isActivity(press));
  EXPECT_TRUE(UserActivityDetector::isActivity(drag));
  EXPECT_TRUE(UserActivityDetector::isActivity(key));
  EXPECT_FALSE(UserActivityDetector::isActivity(hover));
  EXPECT_FALSE(UserActivityDetector::isActivity(wheel));
}

}  // namespace
}  // namespace orvanta
