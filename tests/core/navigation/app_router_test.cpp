/*
 * Drives the router with a fake sign-in and in-memory preferences, first by its location alone and
 * then through a RouterView that turns the router's stack into widgets. A test answers the account
 * check or signs a user in, lets the event loop run until the router has moved, and then reads the
 * location, the stack or the current page. Changes of the sign-in state need that wait, while the
 * effects of go, push and pop are read straight after the call. The auditor for refused routes is
 * set on the AppRouter class, not on one router, so it must be cleared after each test.
 */
#include "core/di/service_registry.h"
#include "core/navigation/app_router.h"
#include "core/navigation/error_screen.h"
#include "core/navigation/no_access_screen.h"
#include "core/navigation/router_view.h"
#include "core/utils/ordered_json.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_text.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/posted_events.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace orvanta {
namespace {

using testing::FakeSignIn;
using testing::userWith;

class AppRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ServiceRegistry::resetInstanceForTesting();
    router_ = std::make_unique<AppRouter>(AppEdition::lounge, signIn_, testing::memoryPreferences());
    // Records each announced location in order, so a test can check the whole path and not just
    // its end. The connection ends with the router, its sender.
    QObject::connect(router_.get(), &AppRouter::locationChanged, [this] { visited_ << router_->location(); });
  }
  // The auditing test installs a lambda that holds a local vector by reference. Left in place, it
  // would be called by a later test's refusal after that vector is gone.
  void TearDown() override { AppRouter::setRestrictedAccessAuditor({}); }

  // Spins the event loop until `done()` holds: the router's refreshes and account checks are
  // deferred. The checks after it say what did not happen.
  static void waitUntil(const std::function<bool()>& done) { (void)QTest::qWaitFor(done); }

  // Signs `user` in (the accounts already known, so the router asks for no check) and waits until
  // the router has left the start and login routes.
  void signInAs(const User& user) {
    signIn_.answerHasUsers(true);
    signIn_.signIn(user);
    // A timeout is not reported here; it shows up in the caller's first check of the location.
    waitUntil([&] { return router_->location() != "/" && router_->location() != "/login"; });
  }

  // Declared before the router that is built on it, so it is destroyed after it.
  FakeSignIn signIn_;
  std::unique_ptr<AppRouter> router_;
  QStringList visited_;
};

TEST_F(AppRouterTest, StartsOnTheStartRouteAndFollowsTheAccountCheck) {
  EXPECT_EQ(router_->location(), "/");
  waitUntil([&] { return signIn_.checks == 1; });
  EXPECT_EQ(signIn_.checks, 1);
  testing::deliverPostedEvents();  // a second check would be asked by now
  EXPECT_EQ(signIn_.checks, 1);  // the running check is not started twice
  // With nobody signed in, the answer alone picks the route: no account leads to the first
  // administrator's setup, and a later answer that accounts exist moves on to login.
  signIn_.answerHasUsers(false);
  waitUntil([&] { return router_->location() == "/first-admin-setup"; });
  EXPECT_EQ(router_->location(), "/first-admin-setup");
  signIn_.answerHasUsers(true);
  waitUntil([&] { return router_->location() == "/login"; });
  EXPECT_EQ(router_->location(), "/login");
}

TEST_F(AppRouterTest, SignInLandsAndSignOutPassesThroughTheStartToLogin) {
  signInAs(userWith(QStringLiteral("e"), UserRole::employee));
  EXPECT_EQ(router_->location(), "/sessions");
  router_->go(QStringLiteral("/customers"));
  visited_.clear();
  // The sign-in before this may or may not have left a check counted, so the test compares with
  // this number instead of a fixed one.
  const int checksBefore = signIn_.checks;

  signIn_.logout();
  // Waits for the new check as well as the location, so that the answer below replies to a check
  // the router has really asked for.
  waitUntil([&] { return router_->location() == "/" && signIn_.checks == checksBefore + 1; });
  EXPECT_EQ(router_->location(), "/");
  EXPECT_EQ(signIn_.checks, checksBefore + 1);
  signIn_.answerHasUsers(true);
  waitUntil([&] { return router_->location() == "/login"; });
  // The list was emptied before the logout, so it proves that no other screen was passed on the
  // way.
  EXPECT_EQ(visited_, (QStringList{"/", "/login"}));
}

TEST_F(AppRouterTest, RefusedAdministratorToolsAreAuditedOnce) {
  std::vector<std::pair<QString, nlohmann::ordered_json>> audited;
  AppRouter::setRestrictedAccessAuditor(
      [&](const QString& userId, const nlohmann::ordered_json& value) { audited.emplace_back(userId, value); });
  signInAs(userWith(QStringLiteral("e"), UserRole::employee));

  // A refusal alone is not audited: settings sends the employee to the landing route without a
  // record, while data import below leaves exactly one.
  router_->go(QStringLiteral("/settings?section=backup"));
  EXPECT_EQ(router_->location(), "/sessions");
  EXPECT_TRUE(audited.empty());

  router_->go(QStringLiteral("/data-import"));
  EXPECT_EQ(router_->location(), "/sessions");
  ASSERT_EQ(audited.size(), 1u);
  EXPECT_EQ(audited[0].first, "e");
  EXPECT_EQ(audited[0].second["attempted_route"], "/data-import");
  EXPECT_EQ(audited[0].second["result"], "permission_denied");
  EXPECT_TRUE(audited[0].second.contains("timestamp"));
}

// The auditor runs while go() handles the refusal. An exception that escaped from it would fail
// the test before the location is checked.
TEST_F(AppRouterTest, AFailingAuditNeverStopsTheRedirect) {
  AppRouter::setRestrictedAccessAuditor([](const QString&, const nlohmann::ordered_json&) {
    throw std::runtime_error("audit store gone");
  });
  signInAs(userWith(QStringLiteral("e"), UserRole::employee));
  router_->go(QStringLiteral("/setup-wizard"));
  EXPECT_EQ(router_->location(), "/sessions");
}

TEST_F(AppRouterTest, QueriesReachTheScreenButNotTheRules) {
  signInAs(userWith(QStringLiteral("a"), UserRole::admin));
  router_->go(QStringLiteral("/settings?section=backup"));
  EXPECT_EQ(router_->current().match.path, "/settings");
  EXPECT_EQ(router_->current().match.queryValue(QStringLiteral("section")), QStringLiteral("backup"));
  router_->go(QStringLiteral("/purchasing/invoice"));
  // With no id in the address, an absent value and an empty one are both accepted.
  EXPECT_EQ(router_->current().match.queryValue(QStringLiteral("id")).value_or(QString()), QString());
}

TEST_F(AppRouterTest, WorkingPagesStackInsideTheShellAndPopBack) {
  signInAs(userWith(QStringLiteral("a"), UserRole::admin));
  router_->go(QStringLiteral("/purchasing"));
  RouterView view(*router_);
  QWidget* hub = view.currentPage();
  ASSERT_NE(hub, nullptr);
  EXPECT_EQ(hub->objectName(), "page-purchasing");

  // The future stands for the life of the pushed page: it is unfinished while the page is open and
  // finished as soon as pop() returns.
  QFuture<void> closed = router_->push(QStringLiteral("/purchasing/invoice?id=7"));
  EXPECT_EQ(router_->stack().size(), 2u);
  EXPECT_EQ(view.currentPage()->objectName(), "page-purchasingInvoice");
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("shell")), nullptr);
  EXPECT_FALSE(closed.isFinished());

  router_->pop();
  EXPECT_TRUE(closed.isFinished());
  EXPECT_EQ(router_->location(), "/purchasing");
  // Compares pointers: the hub must be the same widget, since a rebuilt page would lose what the
  // user had entered or scrolled to.
  EXPECT_EQ(view.currentPage(), hub);  // the page beneath, as it was left
  // The last page cannot be popped, so the stack stays at one entry.
  router_->pop();
  EXPECT_EQ(router_->stack().size(), 1u);
}

// Back from a pushed page, the focus does not land on the first button of the page beneath, where
// its outline would show as if the cashier had reached it with Tab.
TEST_F(AppRouterTest, ClosingAPushedPageHandsNoFocusToThePageBeneath) {
  signInAs(userWith(QStringLiteral("a"), UserRole::admin));
  router_->go(QStringLiteral("/purchasing"));
  RouterView view(*router_);
  view.resize(800, 600);
  view.show();
  // A widget gets keyboard focus only in the active window; without this the wait for the field's
  // focus could not succeed.
  QApplication::setActiveWindow(&view);
  // Added before the push, while currentPage() is still the page beneath. Its Tab focus policy
  // makes it a candidate when Qt looks for the next widget to focus.
  auto* menu = new QPushButton(QStringLiteral("القائمة"), view.currentPage());
  menu->setFocusPolicy(Qt::TabFocus);
  menu->show();
  router_->push(QStringLiteral("/purchasing/invoice?id=7"));
  auto* field = new QLineEdit(view.currentPage());
  field->show();
  field->setFocus(Qt::MouseFocusReason);
  // The field must really hold the focus before the pop, or the last check would pass without
  // testing anything.
  ASSERT_TRUE(QTest::qWaitFor([&] { return field->hasFocus(); }));
  router_->pop();
  EXPECT_FALSE(menu->hasFocus());
}

TEST_F(AppRouterTest, AnUnknownPlaceShowsTheErrorPageOutsideTheShell) {
  signInAs(userWith(QStringLiteral("a"), UserRole::admin));
  router_->go(QStringLiteral("/nowhere"));
  RouterView view(*router_);
  auto* error = qobject_cast<ErrorScreen*>(view.currentPage());
  ASSERT_NE(error, nullptr);
  // A working page sits inside the shell; the error page must replace it entirely.
  EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("shell")), nullptr);
  const auto* text = error->findChild<AppText*>(QStringLiteral("router-error-text"));
  ASSERT_NE(text, nullptr);
  EXPECT_TRUE(text->text().contains(QStringLiteral("/nowhere")));
  EXPECT_EQ(error->findChild<AppText*>(QStringLiteral("router-error-heading"))->text(), QStringLiteral("حدث خطأ"));
  testing::saveScreenshot(&view, QStringLiteral("router_error_1366"), QSize(1366, 768));
  testing::saveScreenshot(&view, QStringLiteral("router_error_narrow"), QSize(390, 760));
}

TEST_F(AppRouterTest, TheNoAccessPageSignsOut) {
  signInAs(userWith(QStringLiteral("e"), UserRole::employee));
  router_->go(QStringLiteral("/no-access"));
  RouterView view(*router_);
  auto* logout = view.findChild<AppButton*>(QStringLiteral("no-access-logout"));
  ASSERT_NE(logout, nullptr);
  EXPECT_EQ(logout->text(), QStringLiteral("تسجيل الخروج"));
  EXPECT_EQ(logout->kind(), ButtonKind::text);
  testing::saveScreenshot(&view, QStringLiteral("no_access_1366"), QSize(1366, 768));
  testing::saveScreenshot(&view, QStringLiteral("no_access_narrow"), QSize(390, 760));
  QTest::mouseClick(logout, Qt::LeftButton);
  EXPECT_EQ(signIn_.logouts, 1);
  // The logout is counted during the click, but the router follows the changed sign-in state
  // later, through the event loop.
  waitUntil([&] { return router_->location() == "/"; });
  EXPECT_EQ(router_->location(), "/");
}

}  // namespace
}  // namespace orvanta
