/*
 * Drives the application frame around the pages in both editions: the navigation bars, the rail,
 * the drawers, the more sheet, page headers and the ways back. The fixture signs a fake user in,
 * lets a real router choose the landing page and shows a view that follows the router, so a click
 * travels from widget to router and back into a newly drawn page. Navigation completes through the
 * event loop, which is why tests wait for a location or a drawn page before checking. Widgets are
 * found by object name and have to be looked up again after the view rebuilds. Window width
 * decides the layout, so sizes sit on either side of its limits.
 */
#include "core/di/service_registry.h"
#include "core/edition/app_edition.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_drawer.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_screen.h"
#include "core/widgets/app_text.h"
#include "core/widgets/app_shell.h"
#include "core/widgets/keyboard_shortcuts.h"
#include "core/widgets/local_mode_indicator.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/nav_drawer_parts.h"
#include "core/widgets/page_header.h"
#include "core/widgets/retail_shell.h"
#include "core/widgets/status_badge.h"
#include "support/fake_platform_channels.h"
#include "support/fake_sign_in.h"
#include "support/registry_scope.h"
#include "support/screenshot.h"
#include "support/settled.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <functional>

#include <optional>

namespace orvanta {
namespace {

using testing::FakeSignIn;
using testing::userWith;

// Holds one signed-in application per test. No shell exists until start() has run, because the
// edition, the user and the window size differ from test to test.
class ShellTest : public ::testing::Test {
 protected:
  // The order matters: the edition is registered before the router and the view exist, and the
  // recording of locations is connected before the sign-in that changes them. The view is built
  // only after the router has left its starting location /, so the first page drawn is the landing
  // page.
  void start(AppEdition edition, const User& user, QSize size) {
    registry_.emplace(testing::RegistryScope::Start::empty);
    registry_->registry().registerSingleton<AppEdition>(std::make_shared<AppEdition>(edition));
    router_ = std::make_unique<AppRouter>(edition, signIn_, testing::memoryPreferences());
    QObject::connect(router_.get(), &AppRouter::locationChanged, [this] { visited_ << router_->location(); });
    signIn_.answerHasUsers(true);
    signIn_.signIn(user);
    waitUntil([&] { return router_->location() != QStringLiteral("/"); });
    view_ = std::make_unique<RouterView>(*router_);
    orvanta::testing::showAndSettle(view_.get(), size);
    EXPECT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] { return shell<QWidget>() != nullptr; }));
  }
  // Takes things down in the reverse order of start(), since the view was built on a reference to
  // the router and the router uses the sign-in.
  void TearDown() override {
    view_.reset();
    router_.reset();
    registry_.reset();
  }
  // Spins the event loop until `done()` holds: sign-in changes reach the router later. The checks
  // after it say what did not happen.
  static void waitUntil(const std::function<bool()>& done) { (void)QTest::qWaitFor(done); }
  // Waits for the new page to be drawn, so widgets looked up afterwards belong to it. Pointers to
  // widgets of the former page should not be used past this call.
  void go(const QString& location) {
    router_->go(location);
    EXPECT_TRUE(orvanta::testing::waitUntilDrawn(view_.get())) << location.toStdString();
  }
  // Both editions name their shell widget the same, so the type chosen by the caller decides the
  // match. Asking for the wrong edition's type gives null, and QWidget accepts either.
  template <class T>
  T* shell() const {
    return view_->findChild<T*>(QStringLiteral("shell"));
  }
  QStringList itemRoutes() const {
    QStringList routes;
    for (NavItem* item : shell<AppShell>()->navItems()) routes << item->destination().route;
    return routes;
  }
  // Gives an empty string when no item is selected, which is a valid state for pages that the bar
  // does not offer.
  QString selectedRoute() const {
    for (NavItem* item : shell<AppShell>()->navItems()) {
      if (item->isSelected()) return item->destination().route;
    }
    return {};
  }
  QStringList retailLabels() const {
    QStringList labels;
    for (RetailNavButton* b : shell<RetailShell>()->navButtons()) labels << b->label();
    return labels;
  }

  // Declared before the router, so it is destroyed after it; the router works with this object for
  // as long as it lives.
  FakeSignIn signIn_;
  std::optional<testing::RegistryScope> registry_;
  std::unique_ptr<AppRouter> router_;
  std::unique_ptr<RouterView> view_;
  // Collects each location the router reports, which lets a test prove that a short stop such as /
  // happened even though the router has already moved on.
  QStringList visited_;
};

TEST_F(ShellTest, LoungeBarIsCompactBelowSixHundred) {
  // One pixel under the limit of 600. The compact bar has four destinations and a last item,
  // __more__, which stands for the rest and is not a route of its own.
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(599, 700));
  auto* lounge = shell<AppShell>();
  ASSERT_NE(lounge, nullptr);
  EXPECT_EQ(lounge->frame()->objectName(), QStringLiteral("app-shell-admin-true"));
  EXPECT_EQ(itemRoutes(), (QStringList{"/dashboard", "/sessions", "/pos", "/reservations", "__more__"}));
  EXPECT_EQ(view_->findChild<QWidget*>(QStringLiteral("app-wordmark")), nullptr);
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("lounge_shell_compact"), QSize(599, 700));

  // A single pixel more switches the layout. All 15 destinations are then in the bar, so the
  // __more__ item must go and the wordmark appears.
  view_->resize(600, 700);
  EXPECT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] {
    return lounge->frame()->objectName() == QStringLiteral("app-shell-admin-false");
  }));
  EXPECT_EQ(itemRoutes().size(), 15);
  EXPECT_FALSE(itemRoutes().contains("__more__"));
  EXPECT_NE(view_->findChild<QWidget*>(QStringLiteral("app-wordmark")), nullptr);
  EXPECT_NE(lounge->frame()->findChild<LocalModeIndicator*>(), nullptr);
}

// Too many items for the bar: the row scrolls, the scroll bar lies below the items rather than over
// them, and the current page's item is scrolled into view.
TEST_F(ShellTest, AnOverflowingBarScrollsBelowWholeItemsAndShowsTheCurrentOne) {
  // At 800 the full bar is in use but its items do not fit. Settings is opened because the row has
  // to scroll to bring that item into view.
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(800, 700));
  go(QStringLiteral("/settings"));
  auto* scroller = view_->findChild<QScrollArea*>(QStringLiteral("app-nav-scroller"));
  ASSERT_NE(scroller, nullptr);
  ASSERT_TRUE(QTest::qWaitFor([&] { return scroller->horizontalScrollBar()->isVisible(); }));
  NavItem* current = nullptr;
  for (NavItem* item : shell<AppShell>()->navItems()) {
    // The item's lower edge is measured in the viewport, which ends where the scroll bar begins.
    // An edge below it would mean that the bar covers part of the item.
    EXPECT_LE(item->mapTo(scroller->viewport(), QPoint(0, item->height())).y(), scroller->viewport()->height())
        << item->destination().route.toStdString();
    if (item->isSelected()) current = item;
  }
  ASSERT_NE(current, nullptr);
  // Scrolling to the current item happens after the page change, so its whole rectangle is awaited
  // and not checked once.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const QRect shown(current->mapTo(scroller->viewport(), QPoint(0, 0)), current->size());
    return scroller->viewport()->rect().contains(shown);
  }));
}

// A notice stands above the bottom navigation and takes no click: the cashier moves on at once.
TEST_F(ShellTest, TheBottomNavigationStaysInReachWhileANoticeShows) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(599, 700));
  go("/dashboard");
  auto* bar = view_->findChild<QWidget*>(QStringLiteral("app-bottom-navigation-bar"));
  ASSERT_NE(bar, nullptr);
  MessageBar* notice = MessageBar::show(shell<AppShell>(), QStringLiteral("تمت إضافة المنتج إلى السلة"));
  ASSERT_NE(notice, nullptr);
  QWidget* top = view_->window();
  // Notice and navigation have different parents, so both rectangles are brought into window
  // coordinates before they can be compared.
  const QRect navigation(bar->mapTo(top, QPoint(0, 0)), bar->size());
  EXPECT_FALSE(QRect(notice->mapTo(top, QPoint(0, 0)), notice->size()).intersects(navigation));
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("lounge_shell_notice"), QSize(599, 700));

  auto* pos = view_->findChild<NavItem*>(QStringLiteral("nav-/pos"));
  ASSERT_NE(pos, nullptr);
  // The click goes to the native window at the item's position, so Qt itself decides which widget
  // receives it. Sent straight to the item, it would arrive even if the notice lay on top and
  // caught clicks.
  QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {}, pos->mapTo(top, pos->rect().center()));
  waitUntil([&] { return router_->location() == QStringLiteral("/pos"); });
  EXPECT_EQ(router_->location(), QStringLiteral("/pos"));

  // Where the notice stands, the page under it answers the click.
  go("/dashboard");
  notice = MessageBar::show(shell<AppShell>(), QStringLiteral("تم الحفظ"));
  ASSERT_NE(notice, nullptr);
  const QPoint middle = notice->mapTo(top, notice->rect().center());
  // childAt() passes over widgets that let mouse events through, so finding something other than
  // the notice in its own middle shows that clicks reach the page below.
  EXPECT_NE(top->childAt(middle), notice);
}

TEST_F(ShellTest, SelectionFollowsTheLocation) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(599, 700));
  // Settings lies behind the more item in the compact bar, so that item is marked. Purchasing
  // belongs to neither the bar nor the more list of this edition, so nothing is marked.
  go("/settings");
  EXPECT_EQ(selectedRoute(), QStringLiteral("__more__"));
  go("/purchasing");
  EXPECT_EQ(selectedRoute(), QString());
  go("/pos");
  EXPECT_EQ(selectedRoute(), QStringLiteral("/pos"));
  auto* posItem = view_->findChild<NavItem*>(QStringLiteral("nav-/pos"));
  ASSERT_NE(posItem, nullptr);
  EXPECT_EQ(posItem->toolTip(), QStringLiteral("نقطة البيع (F3)"));
}

TEST_F(ShellTest, MoreItemOpensTheDrawerWhoseRowsNavigate) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(599, 700));
  go("/dashboard");
  QTest::mouseClick(view_->findChild<NavItem*>(QStringLiteral("nav-more")), Qt::LeftButton);
  auto* lounge = shell<AppShell>();
  EXPECT_TRUE(lounge->isMoreDrawerOpen());
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("lounge_shell_more_drawer"), QSize(599, 700));
  auto* settings = view_->findChild<DrawerEntryRow*>(QStringLiteral("more-/settings"));
  ASSERT_NE(settings, nullptr);
  QTest::mouseClick(settings, Qt::LeftButton);
  // Both conditions are awaited together, as the page change and the closing of the drawer need
  // not finish in the same turn of the event loop.
  waitUntil([&] { return router_->location() == QStringLiteral("/settings") && !lounge->isMoreDrawerOpen(); });
  EXPECT_EQ(router_->location(), QStringLiteral("/settings"));
  EXPECT_FALSE(lounge->isMoreDrawerOpen());
}

TEST_F(ShellTest, WideLoungeShellScreenshotAndShortcuts) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(1280, 760));
  go("/dashboard");
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("lounge_shell_wide"), QSize(1280, 760));
  // The focus widget can be null, depending on whether the platform has activated the window. The
  // key then goes to the shell's shortcut handler directly, so the test does not depend on window
  // activation.
  QWidget* focus = QApplication::focusWidget();
  QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
  QApplication::sendEvent(focus ? focus : shell<AppShell>()->shortcuts(), &f2);
  waitUntil([&] { return router_->location() == QStringLiteral("/sessions"); });
  EXPECT_EQ(router_->location(), QStringLiteral("/sessions"));
}

TEST_F(ShellTest, EmployeeDrawerLacksAdministratorScreensAndLogoutReachesLogin) {
  start(AppEdition::lounge, userWith("e", UserRole::employee), QSize(1024, 700));
  AppDrawer drawer(*router_);
  orvanta::testing::saveScreenshot(&drawer, QStringLiteral("app_drawer_employee"), QSize(300, 640));
  QStringList labels;
  for (DrawerEntryRow* row : drawer.panel()->rows()) labels << row->entry().label;
  for (const char* adminOnly : {"التقارير", "المستخدمون", "سجل النشاط والمراجعة", "الإعدادات"}) {
    EXPECT_FALSE(labels.contains(QString::fromUtf8(adminOnly))) << adminOnly;
  }
  EXPECT_TRUE(labels.contains(QStringLiteral("نقطة البيع")));
  EXPECT_EQ(labels.last(), QStringLiteral("تسجيل الخروج"));
  // Signing in at the start may already have recorded /. Clearing the list makes sure that the
  // stop found below belongs to the logout.
  visited_.clear();
  QTest::mouseClick(drawer.findChild<DrawerEntryRow*>(QStringLiteral("drawer-logout")), Qt::LeftButton);
  EXPECT_EQ(signIn_.logouts, 1);
  // After the logout the router is back at / and asks again whether users exist. This answer lets
  // it go on to the login page.
  signIn_.answerHasUsers(true);
  waitUntil([&] { return router_->location() == QStringLiteral("/login") && visited_.contains(QStringLiteral("/")); });
  EXPECT_EQ(router_->location(), QStringLiteral("/login"));
  EXPECT_TRUE(visited_.contains(QStringLiteral("/")));
  // The drawer was built while the employee was signed in and stays open across the logout, so it
  // has to drop the destinations by itself.
  EXPECT_TRUE(drawer.panel()->rows().size() == 1u);  // signed out: only the logout entry
}

TEST_F(ShellTest, EveryWorkingPageCarriesTheDrawerWithItsTitleAndSignOut) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(1366, 768));
  go("/sessions");
  auto* frame = view_->findChild<AppPageFrame*>(QStringLiteral("page-sessions"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->title(), QStringLiteral("الجلسات"));
  // The menu button stands at the start edge: the right one in a right-to-left window.
  const QRect menu(frame->menuButton()->mapTo(frame, QPoint()), frame->menuButton()->size());
  const QRect title(frame->titleText()->mapTo(frame, QPoint()), frame->titleText()->size());
  // In a right-to-left window the start edge is on the right. The button must lie in the right
  // half, with the title ending to the left of it.
  EXPECT_GT(menu.left(), frame->width() / 2);
  EXPECT_LE(title.right(), menu.left());
  QTest::mouseClick(frame->menuButton(), Qt::LeftButton);
  ASSERT_TRUE(frame->isDrawerOpen());
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("page_frame_drawer_open"), QSize(1366, 768));
  const QRect drawer(frame->drawer()->mapTo(frame, QPoint()), frame->drawer()->size());
  // QRect::right() is left plus width minus 1, so a drawer flush with the right edge ends at the
  // frame's width minus 1.
  EXPECT_EQ(drawer.right(), frame->width() - 1);

  QTest::mouseClick(frame->drawer()->findChild<DrawerEntryRow*>(QStringLiteral("drawer-/pos")), Qt::LeftButton);
  EXPECT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] {
    return view_->findChild<AppPageFrame*>(QStringLiteral("page-pos")) != nullptr;
  }));
  EXPECT_EQ(router_->location(), QStringLiteral("/pos"));
  // The new route has its own frame, so the pointer is fetched again; the one for the sessions
  // page is no longer the page shown.
  frame = view_->findChild<AppPageFrame*>(QStringLiteral("page-pos"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->title(), QStringLiteral("نقطة البيع"));
  go("/resource-management");
  auto* resources = view_->findChild<AppPageFrame*>(QStringLiteral("page-resourceManagement"));
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources->title(), QStringLiteral("إدارة الموارد"));
  frame = resources;

  // Opens the drawer by call, as the menu button has been tested above; what matters here is that
  // the logout entry works from a later page.
  frame->openDrawer();
  QTest::mouseClick(frame->drawer()->findChild<DrawerEntryRow*>(QStringLiteral("drawer-logout")), Qt::LeftButton);
  EXPECT_EQ(signIn_.logouts, 1);
  signIn_.answerHasUsers(true);
  waitUntil([&] { return router_->location() == QStringLiteral("/login"); });
  EXPECT_EQ(router_->location(), QStringLiteral("/login"));
}

// A working screen with its own header: the frame lends it the menu at the header's start and
// shows no second bar; a pushed page keeps its back button there instead.
TEST_F(ShellTest, AScreenWithItsOwnHeaderTakesTheMenuAtItsStart) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(1366, 768));
  // Builds a bare screen with a PageHeader at its top. A null leading widget leaves the start of
  // the header free for the frame to fill, while a given one is already taken.
  auto screenWith = [](QWidget* leading) {
    auto* screen = new QWidget;
    auto* column = new QVBoxLayout(screen);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(new PageHeader({.title = QStringLiteral("العملاء"), .leading = leading}));
    column->addStretch();
    return screen;
  };
  std::unique_ptr<AppPageFrame> frame(AppPageFrame::aroundScreen(*router_, screenWith(nullptr)));
  orvanta::testing::showAndSettle(frame.get(), QSize(1366, 768));
  EXPECT_EQ(frame->title(), QStringLiteral("العملاء"));
  EXPECT_TRUE(frame->findChild<QWidget*>(QStringLiteral("app-page-frame-bar"))->isHidden());
  auto* header = frame->findChild<PageHeader*>();
  // Comparing pointers shows that the header holds the frame's own button and not a copy, so a
  // click on it opens the drawer of this frame.
  ASSERT_EQ(header->leading(), frame->menuButton());
  ASSERT_TRUE(frame->menuButton()->isVisible());
  const QRect menu(frame->menuButton()->mapTo(frame.get(), QPoint()), frame->menuButton()->size());
  const QRect title(header->titleText()->mapTo(frame.get(), QPoint()), header->titleText()->size());
  EXPECT_GT(menu.left(), frame->width() / 2);
  EXPECT_LE(title.right(), menu.left());
  // The button's lower edge has to stay inside the header, since a button taller than the header
  // would be cut off or cover the content.
  EXPECT_LT(menu.bottom(), header->mapTo(frame.get(), QPoint(0, header->height())).y());
  orvanta::testing::saveScreenshot(frame.get(), QStringLiteral("page_frame_screen_header_1366"), QSize(1366, 768));
  QTest::mouseClick(frame->menuButton(), Qt::LeftButton);
  ASSERT_TRUE(frame->isDrawerOpen());
  QTest::mouseClick(frame->drawer()->findChild<DrawerEntryRow*>(QStringLiteral("drawer-logout")), Qt::LeftButton);
  EXPECT_EQ(signIn_.logouts, 1);

  auto* back = new AppIconButton(AppIcons::chevronRight, QStringLiteral("رجوع"));
  std::unique_ptr<AppPageFrame> pushed(AppPageFrame::aroundScreen(*router_, screenWith(back)));
  // A header that already has a widget at its start keeps it. The frame then hides its menu
  // button, so the two do not compete for the same place.
  EXPECT_EQ(pushed->findChild<PageHeader*>()->leading(), back);
  EXPECT_TRUE(pushed->menuButton()->isHidden());
}

// A screen that draws its header anew with each state, as the cash register and the cafeteria do.
class RedrawnHeaderScreen : public AppScreen {
 public:
  RedrawnHeaderScreen() : AppScreen(QStringLiteral("redrawn-screen")) { start(); }
  // Makes the protected rendering step callable, so a test can redraw without a change of state.
  void redraw() { render(); }
  [[nodiscard]] QWidget* page() const { return body(); }

 private:
  // Each call builds a new page and header and passes leading() on to it. The widget lent by the
  // frame therefore has to survive the page that held it before, or the next header would receive
  // a destroyed button.
  void render() override {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->addWidget(new PageHeader({.title = QStringLiteral("الصندوق"), .leading = leading()}));
    column->addStretch();
    setBody(page);
  }
};

TEST_F(ShellTest, AScreenThatRedrawsItsHeaderKeepsTheMenu) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(1366, 768));
  auto* screen = new RedrawnHeaderScreen;
  std::unique_ptr<AppPageFrame> frame(AppPageFrame::aroundScreen(*router_, screen));
  orvanta::testing::showAndSettle(frame.get(), QSize(1366, 768));
  // Several rounds are needed because the first drawing alone proves nothing about handing the
  // button over. The header is looked up again each time, since the redraw at the end of a round
  // replaces the whole page.
  for (int redraw = 0; redraw < 3; ++redraw) {
    SCOPED_TRACE(redraw);
    ASSERT_TRUE(orvanta::testing::waitUntilDrawn(screen));
    auto* header = screen->page()->findChild<PageHeader*>();
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->leading(), frame->menuButton());
    EXPECT_TRUE(frame->menuButton()->isVisible());
    screen->redraw();
  }
  // Waits for the redraw made at the end of the last round; the click then shows that the button
  // is still connected after three moves.
  ASSERT_TRUE(orvanta::testing::waitUntilDrawn(screen));
  QTest::mouseClick(frame->menuButton(), Qt::LeftButton);
  EXPECT_TRUE(frame->isDrawerOpen());
}

// The retail shell carries the navigation: its pages show their title without the side
// drawer's menu, and a pushed page starts with the back arrow.
TEST_F(ShellTest, RetailPagesCarryTheFrameWithoutTheSideDrawer) {
  start(AppEdition::retail, userWith("a", UserRole::admin), QSize(1366, 768));
  go("/customers");
  auto* frame = view_->findChild<AppPageFrame*>(QStringLiteral("page-customers"));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->title(), QStringLiteral("العملاء"));
  EXPECT_FALSE(frame->hasDrawer());
  EXPECT_FALSE(frame->menuButton()->isVisible());
  EXPECT_EQ(frame->backButton(), nullptr);
  // Opening must do nothing when the frame has no drawer, so callers do not have to ask
  // hasDrawer() first.
  frame->openDrawer();
  EXPECT_FALSE(frame->isDrawerOpen());
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("retail_page_frame_1366"), QSize(1366, 768));

  router_->push("/returns");
  ASSERT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] {
    return view_->findChild<AppPageFrame*>(QStringLiteral("page-returns")) != nullptr;
  }));
  auto* pushed = view_->findChild<AppPageFrame*>(QStringLiteral("page-returns"));
  // Key events are handled by the focused widget and its parents, so the page takes the focus
  // before Escape is sent.
  pushed->setFocus();
  ASSERT_NE(pushed->backButton(), nullptr);
  EXPECT_TRUE(pushed->backButton()->isVisible());
  EXPECT_FALSE(pushed->menuButton()->isVisible());
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("retail_page_frame_pushed_1024"), QSize(1024, 768));
  // Escape closes the pushed page only; on a page of its own it goes nowhere.
  QTest::keyClick(pushed, Qt::Key_Escape);
  waitUntil([&] { return router_->location() == QStringLiteral("/customers"); });
  EXPECT_EQ(router_->location(), QStringLiteral("/customers"));
  auto* customers = view_->findChild<AppPageFrame*>(QStringLiteral("page-customers"));
  customers->setFocus();
  QTest::keyClick(customers, Qt::Key_Escape);
  // The events are processed before the check, otherwise a navigation that was merely posted would
  // go unnoticed and the test would pass too early.
  QCoreApplication::processEvents();
  EXPECT_EQ(router_->location(), QStringLiteral("/customers"));
}

// A page pushed over another starts with the back arrow in place of the menu, in its own bar or
// in the screen's header, and closes with it, with Escape, with Alt+Left or with the mouse's
// back button; a page of its own keeps the menu and ignores those keys.
TEST_F(ShellTest, APushedPageShowsTheBackArrowAndClosesByKeyToo) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(1366, 768));
  go("/dashboard");
  // Pushes a route and returns its frame once it is visible. Existing is not enough, since the
  // keys and clicks that follow need a page that is shown. When the wait fails the result can be
  // null, so callers check it.
  auto pushed = [&](const char* route, const char* key) {
    router_->push(QString::fromLatin1(route));
    AppPageFrame* frame = nullptr;
    EXPECT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] {
      frame = view_->findChild<AppPageFrame*>(QString::fromLatin1(key));
      return frame && frame->isVisible();
    })) << route;
    return frame;
  };
  struct Close {
    const char* how;
    std::function<void(AppPageFrame*)> close;
  };
  // Four ways to close the same page, each run as a complete round from the dashboard and back.
  // The name of the way is traced, so a failure tells which one broke.
  const Close closes[] = {
      {"arrow", [](AppPageFrame* f) { QTest::mouseClick(f->backButton(), Qt::LeftButton); }},
      {"escape", [](AppPageFrame* f) { QTest::keyClick(f, Qt::Key_Escape); }},
      {"alt-left", [](AppPageFrame* f) { QTest::keyClick(f, Qt::Key_Left, Qt::AltModifier); }},
      {"mouse-back", [](AppPageFrame* f) { QTest::mouseClick(f, Qt::BackButton); }},
  };
  for (const Close& c : closes) {
    SCOPED_TRACE(c.how);
    AppPageFrame* frame = pushed("/inventory", "page-inventory");
    ASSERT_NE(frame, nullptr);
    frame->setFocus();
    ASSERT_NE(frame->backButton(), nullptr);
    EXPECT_TRUE(frame->backButton()->isVisible());
    EXPECT_FALSE(frame->menuButton()->isVisible());
    // The arrow stands at the start edge, the title beside it.
    const QRect back(frame->backButton()->mapTo(frame, QPoint()), frame->backButton()->size());
    const QRect title(frame->titleText()->mapTo(frame, QPoint()), frame->titleText()->size());
    EXPECT_GT(back.left(), frame->width() / 2);
    EXPECT_LE(title.right(), back.left());
    c.close(frame);
    waitUntil([&] { return router_->location() == QStringLiteral("/dashboard"); });
    EXPECT_EQ(router_->location(), QStringLiteral("/dashboard"));
    // An empty history shows that the page was popped. Going to the dashboard as a new page on top
    // would give the same location but leave something to pop.
    EXPECT_FALSE(router_->canPop());
  }
  // Escape in a text field ends the typing there and leaves the pushed page as it is.
  AppPageFrame* typing = pushed("/inventory", "page-inventory");
  ASSERT_NE(typing, nullptr);
  // The field is placed inside the pushed page, so a key it does not use itself travels up to the
  // page's frame.
  auto* field = new QLineEdit(typing->body());
  field->show();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Escape);
  QCoreApplication::processEvents();
  EXPECT_EQ(router_->location(), QStringLiteral("/inventory"));
  // Alt+Left closes the page even from within the field, unlike Escape, which the field keeps to
  // itself.
  QTest::keyClick(field, Qt::Key_Left, Qt::AltModifier);
  waitUntil([&] { return router_->location() == QStringLiteral("/dashboard"); });
  EXPECT_EQ(router_->location(), QStringLiteral("/dashboard"));

  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("page_frame_root_1366"), QSize(1366, 768));
  auto* root = view_->findChild<AppPageFrame*>(QStringLiteral("page-dashboard"));
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->backButton(), nullptr);
  root->setFocus();
  // On a page that was not pushed there is nothing to go back to, so both keys must leave the
  // location alone.
  QTest::keyClick(root, Qt::Key_Escape);
  QTest::keyClick(root, Qt::Key_Left, Qt::AltModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(router_->location(), QStringLiteral("/dashboard"));

  // A screen with its own header takes the back arrow at its start.
  auto* screen = new QWidget;
  auto* column = new QVBoxLayout(screen);
  column->addWidget(new PageHeader({.title = QStringLiteral("المستخدمين")}));
  // The push comes before the frame is built, because the frame offers a back arrow only when the
  // router has something to pop.
  router_->push("/users");
  ASSERT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] { return router_->canPop(); }));
  std::unique_ptr<AppPageFrame> framed(AppPageFrame::aroundScreen(*router_, screen));
  orvanta::testing::showAndSettle(framed.get(), QSize(1024, 768));
  EXPECT_TRUE(framed->findChild<QWidget*>(QStringLiteral("app-page-frame-bar"))->isHidden());
  EXPECT_EQ(framed->findChild<PageHeader*>()->leading(), framed->backButton());
  EXPECT_TRUE(framed->backButton()->isVisible());
  QTest::mouseClick(framed->backButton(), Qt::LeftButton);
  EXPECT_FALSE(router_->canPop());
}

// In a right-to-left row the label's text ends just before the icon (a gap of at most 14).
void expectLabelBesideIcon(const QRectF& icon, const QRectF& label, const std::string& what) {
  // The numbers allow for rounding and padding: with an icon starting at x = 100 the label has to
  // end between 86 and 100.5, and the two vertical centres must lie less than 4 apart. A failed
  // ASSERT here leaves only this helper, so the calling test goes on to its next check.
  ASSERT_FALSE(label.isEmpty()) << what;
  EXPECT_LE(label.right(), icon.left() + 0.5) << what;
  EXPECT_GE(label.right(), icon.left() - 14) << what;
  EXPECT_LT(std::abs(label.center().y() - icon.center().y()), 4) << what;
}

TEST_F(ShellTest, PaintedLabelsSitBesideTheirIcons) {
  start(AppEdition::lounge, userWith("a", UserRole::admin), QSize(1366, 768));
  go("/sessions");
  // The painted rectangles are read after grab(), which forces the widget to paint. Read earlier,
  // they could be empty or belong to an older size.
  auto* selected = view_->findChild<NavItem*>(QStringLiteral("nav-/sessions"));
  ASSERT_NE(selected, nullptr);
  (void)selected->grab();
  expectLabelBesideIcon(selected->paintedIconRect(), selected->paintedLabelRect(), "bar item");

  AppDrawer drawer(*router_);
  orvanta::testing::showAndSettle(&drawer, QSize(300, 700));
  for (DrawerEntryRow* row : drawer.panel()->rows()) {
    (void)row->grab();
    expectLabelBesideIcon(row->paintedIconRect(), row->paintedLabelRect(), row->entry().label.toStdString());
  }

  QWidget rtl;
  // The badge is made outside the shell, so the right-to-left direction is set on its parent and
  // inherited by it.
  rtl.setLayoutDirection(Qt::RightToLeft);
  auto* badge = new StatusBadge(QStringLiteral("نشطة"), StatusTone::success, true, &rtl);
  // At its natural width the text would sit beside the dot whatever the alignment. The spare width
  // reveals a label that is centred or pushed to the far side.
  badge->resize(120, badge->sizeHint().height());  // wider than its text
  (void)badge->grab();
  expectLabelBesideIcon(badge->paintedDotRect(), badge->paintedLabelRect(), "status badge");
}

TEST_F(ShellTest, RetailRailLabelsSitBesideTheirIcons) {
  start(AppEdition::retail, userWith("a", UserRole::admin), QSize(1366, 768));
  // The window is wide enough for the extended rail, where label and icon share a line; in the
  // narrower rail the label stands under its icon and this check would not apply.
  for (RetailNavButton* button : shell<RetailShell>()->navButtons()) {
    (void)button->grab();
    expectLabelBesideIcon(button->paintedIconRect(), button->paintedLabelRect(), button->label().toStdString());
  }
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("retail_shell_1366"), QSize(1366, 768));
}

TEST_F(ShellTest, RetailRailWidensAtTenTwentyFour) {
  start(AppEdition::retail, userWith("a", UserRole::admin), QSize(800, 640));
  auto* retail = shell<RetailShell>();
  ASSERT_NE(retail, nullptr);
  EXPECT_EQ(retailLabels(), (QStringList{"نقطة البيع", "المخزون", "الموردون والمشتريات", "العملاء", "التقارير", "المزيد"}));
  auto* rail = view_->findChild<QWidget*>(QStringLiteral("retail-navigation-rail"));
  ASSERT_NE(rail, nullptr);
  EXPECT_FALSE(rail->property("extended").toBool());
  EXPECT_EQ(retail->frame()->objectName(), QStringLiteral("retail-shell-admin-wide"));
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("retail_shell_rail"), QSize(800, 640));
  // Under its icon a label too long for the rail goes onto a second line rather than being cut,
  // and the entry grows to hold it.
  int oneLineHeight = 0;
  // Joining the painted lines with spaces must give back the full label, which fails if a word was
  // shortened or dropped. The height of an entry with one line is kept to compare with the taller
  // one below.
  for (RetailNavButton* button : retail->navButtons()) {
    (void)button->grab();
    const QString joined = button->paintedLabelLines().join(QLatin1Char(' '));
    EXPECT_EQ(joined, button->label()) << button->label().toStdString();
    EXPECT_LE(button->paintedLabelRect().right(), button->width() + 0.5) << button->label().toStdString();
    if (button->paintedLabelLines().size() == 1) oneLineHeight = button->height();
  }
  auto* purchasing = view_->findChild<RetailNavButton*>(QStringLiteral("retail-nav-/purchasing"));
  ASSERT_NE(purchasing, nullptr);
  EXPECT_EQ(purchasing->paintedLabelLines(), (QStringList{"الموردون", "والمشتريات"}));
  EXPECT_GT(purchasing->height(), oneLineHeight);
  // At 1024 the rail becomes extended. It is searched again on each turn, because the change of
  // layout may replace the widget and leave the earlier pointer dangling.
  view_->resize(1024, 640);
  EXPECT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] {
    QWidget* shown = view_->findChild<QWidget*>(QStringLiteral("retail-navigation-rail"));
    return shown && shown->property("extended").toBool();
  }));
  rail = view_->findChild<QWidget*>(QStringLiteral("retail-navigation-rail"));
  EXPECT_TRUE(rail->property("extended").toBool());
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("retail_shell_extended"), QSize(1100, 640));
}

TEST_F(ShellTest, RetailBottomBarBelowSixHundredShortensPurchasing) {
  start(AppEdition::retail, userWith("a", UserRole::admin), QSize(599, 700));
  EXPECT_NE(view_->findChild<QWidget*>(QStringLiteral("retail-bottom-navigation-bar")), nullptr);
  auto* purchasing = view_->findChild<RetailNavButton*>(QStringLiteral("retail-nav-/purchasing"));
  ASSERT_NE(purchasing, nullptr);
  // The compact bar shows a shorter label for this entry, and the tooltip keeps the full one so
  // the meaning is not lost.
  EXPECT_EQ(purchasing->label(), QStringLiteral("المشتريات"));
  EXPECT_EQ(purchasing->toolTip(), QStringLiteral("الموردون والمشتريات"));
  orvanta::testing::saveScreenshot(view_.get(), QStringLiteral("retail_shell_compact"), QSize(599, 700));
}

TEST_F(ShellTest, RetailMoreSheetNavigatesAndLogsOut) {
  start(AppEdition::retail, userWith("a", UserRole::admin), QSize(800, 640));
  QTest::mouseClick(view_->findChild<RetailNavButton*>(QStringLiteral("retail-nav-more")), Qt::LeftButton);
  AppDialog* sheet = shell<RetailShell>()->moreSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->objectName(), QStringLiteral("retail-more-sheet"));
  // A bottom sheet: on the window's bottom edge, its grab handle above the title.
  EXPECT_TRUE(sheet->isBottomSheet());
  // The sheet and the window are both top-level, so their geometries share screen coordinates and
  // can be compared without mapping.
  EXPECT_EQ(sheet->geometry().bottom(), view_->window()->geometry().bottom());
  auto* handle = sheet->findChild<QWidget*>(QStringLiteral("retail-more-handle"));
  ASSERT_NE(handle, nullptr);
  EXPECT_LE(handle->mapTo(sheet, QPoint(0, handle->height())).y(), sheet->titleText()->mapTo(sheet, QPoint()).y());
  orvanta::testing::saveScreenshot(sheet, QStringLiteral("retail_more_sheet"), sheet->size());
  // Each row must be at least 48 high to be easy to touch, and as wide as its parent so that a tap
  // anywhere along the row counts.
  for (DrawerEntryRow* tile : sheet->findChildren<DrawerEntryRow*>()) {
    EXPECT_GE(tile->height(), 48) << tile->objectName().toStdString();
    EXPECT_EQ(tile->width(), tile->parentWidget()->width()) << tile->objectName().toStdString();
  }
  QTest::mouseClick(sheet->findChild<DrawerEntryRow*>(QStringLiteral("retail-more-/returns")), Qt::LeftButton);
  EXPECT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] { return router_->location() == QStringLiteral("/returns"); }));
  EXPECT_EQ(router_->location(), QStringLiteral("/returns"));
  EXPECT_EQ(retailLabels().size(), 6);
  // Returns is reached through the sheet and has no button of its own in the rail, so the more
  // button is marked in its place.
  EXPECT_TRUE(view_->findChild<RetailNavButton*>(QStringLiteral("retail-nav-more"))->isSelected());

  QTest::mouseClick(view_->findChild<RetailNavButton*>(QStringLiteral("retail-nav-more")), Qt::LeftButton);
  // The sheet is asked for again after the second click, since the earlier pointer belongs to the
  // sheet that was used to navigate.
  sheet = shell<RetailShell>()->moreSheet();
  ASSERT_NE(sheet, nullptr);
  ASSERT_TRUE(sheet->isVisible());
  ASSERT_NE(sheet->findChild<DrawerEntryRow*>(QStringLiteral("retail-more-logout")), nullptr);
  QTest::mouseClick(sheet->findChild<DrawerEntryRow*>(QStringLiteral("retail-more-logout")), Qt::LeftButton);
  waitUntil([&] { return signIn_.logouts == 1; });
  EXPECT_EQ(signIn_.logouts, 1);
}

TEST_F(ShellTest, RetailBackGuard) {
  start(AppEdition::retail, userWith("a", UserRole::admin), QSize(800, 640));
  auto* retail = shell<RetailShell>();
  go("/pos");  // the administrator's retail landing route
  // The result tells the caller whether it may leave: true on the landing page, where nothing is
  // left to go back to, and false when the shell has used the request to navigate.
  EXPECT_TRUE(retail->handleBackRequest());
  go("/customers");
  EXPECT_FALSE(retail->handleBackRequest());
  waitUntil([&] { return router_->location() == QStringLiteral("/pos"); });
  EXPECT_EQ(router_->location(), QStringLiteral("/pos"));
  go("/purchasing");
  router_->push("/purchasing/invoice?id=1");
  EXPECT_TRUE(orvanta::testing::waitUntilDrawn(view_.get(), [&] { return router_->stack().size() == 2u; }));
  // With two pages on the stack, back removes the invoice first and stops at purchasing, instead
  // of jumping straight to the landing page as it does from customers.
  EXPECT_FALSE(shell<RetailShell>()->handleBackRequest());
  waitUntil([&] { return router_->location() == QStringLiteral("/purchasing"); });
  EXPECT_EQ(router_->location(), QStringLiteral("/purchasing"));
}

TEST(RetailShellRules, SelectedIndexAndBarMetrics) {
  auto dest = [](const char* route) { return AppNavigation::fromRoute(QString::fromLatin1(route)); };
  const std::vector<AppNavigationDestination> primary{dest("/pos"), dest("/inventory"), dest("/purchasing")};
  const std::vector<AppNavigationDestination> more{dest("/returns"), dest("/settings")};
  // Primary destinations take indexes 0 to 2, and a page below one of them, such as an invoice
  // under purchasing, marks its parent. Anything in the more list gives 3, the place after the
  // last primary entry. An unknown route falls back to 0.
  EXPECT_EQ(RetailShell::resolveSelectedIndex("/inventory", more, primary), 1);
  EXPECT_EQ(RetailShell::resolveSelectedIndex("/purchasing/invoice", more, primary), 2);
  EXPECT_EQ(RetailShell::resolveSelectedIndex("/returns", more, primary), 3);
  EXPECT_EQ(RetailShell::resolveSelectedIndex("/elsewhere", more, primary), 0);
  // Height, text size and padding grow with the width of the bar, here checked near both ends of
  // the compact range.
  const auto small = RetailShell::barMetricsFor(200);
  EXPECT_EQ(small.height, 56);
  EXPECT_DOUBLE_EQ(small.labelSize, 10);
  EXPECT_EQ(small.padding, 6);
  const auto large = RetailShell::barMetricsFor(599);
  EXPECT_EQ(large.height, 72);
  EXPECT_DOUBLE_EQ(large.labelSize, 12.5);
  EXPECT_EQ(large.padding, 12);
}

TEST(RetailShellScope, InsideTheShellOrByTheRegisteredEdition) {
  testing::RegistryScope registry(testing::RegistryScope::Start::empty);
  QWidget outside;
  // With no edition registered the answer must be a plain no and not an error, so widgets can be
  // built on their own.
  EXPECT_FALSE(RetailShellScope::isRetailOf(&outside));
  registry->registerSingleton<AppEdition>(std::make_shared<AppEdition>(AppEdition::retail));
  EXPECT_TRUE(RetailShellScope::isRetailOf(&outside));
  // Changing the registered edition changes the answer for the same widget, so the result must not
  // be remembered from the earlier call.
  registry.replace<AppEdition>(std::make_shared<AppEdition>(AppEdition::lounge));
  EXPECT_FALSE(RetailShellScope::isRetailOf(&outside));
  QWidget scoped;
  // The mark sits on the parent, and the child finds it by way of its ancestors. It counts even
  // though the registered edition is lounge at this point.
  RetailShellScope::mark(&scoped);
  QWidget child(&scoped);
  EXPECT_TRUE(RetailShellScope::isRetailOf(&child));
}

}  // namespace
}  // namespace orvanta
