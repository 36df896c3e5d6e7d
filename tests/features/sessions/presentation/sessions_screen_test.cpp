/*
 * Shows the sessions board in a real window and checks its tiles, filters, timers, layouts and the
 * route that opens it. Tests seed rows and move the clock first, then open the board, which loads
 * through its cubit, and find widgets by object names made of a prefix and the resource's id.
 * Changes made straight in the store reach the board only after a refresh, while the screen's own
 * commands reload it. The last test builds a router and its view instead of placing the screen in
 * the window.
 */
#include "features/sessions/presentation/screens/sessions_screen.h"

#include "core/edition/app_edition.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/widgets/app_button.h"
#include "core/widgets/app_page_frame.h"
#include "core/widgets/app_text.h"
#include "core/widgets/page_header.h"
#include "core/widgets/status_badge.h"
#include "features/sessions/presentation/cubit/session_pricing_cubit.h"
#include "features/sessions/presentation/widgets/sessions_board_support.h"
#include "features/sessions/presentation/widgets/start_session_dialog.h"

#include "features/sessions/presentation/sessions_screen_fixture.h"
#include "support/screenshot.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGridLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace orvanta {
namespace {

using testing::await;

class SessionsScreenTest : public testing::SessionsScreenFixture {
 protected:
  // The board inside a window of the given size, loaded.
  SessionsScreen* openBoard(QSize size, std::optional<User> user = std::nullopt) {
    // Replaces the window of an earlier call, which deletes that window with its screen. Pointers
    // taken from the old board must not be used after this.
    window = std::make_unique<QWidget>();
    window->setLayoutDirection(Qt::RightToLeft);
    auto* layout = new QVBoxLayout(window.get());
    // Without margins the board gets the window's full width, which the column checks count on.
    layout->setContentsMargins(0, 0, 0, 0);
    if (!user) user = userOf(employee, UserRole::employee);
    // Signed in before the screen exists, because its commands go out as the signed-in user.
    signIn->signIn(*user);
    // The window is the parent and so owns the screen; the returned pointer lives as long as the
    // window.
    auto* screen = new SessionsScreen(newCubit(), user, clock, dialogs(), nullptr, window.get());
    layout->addWidget(screen);
    testing::showAndSettle(window.get(), size);
    settle(*screen);
    return screen;
  }

  // Searches the current window only and gives null when nothing matches.
  template <class T = QWidget>
  T* find(const QString& key) {
    return window->findChild<T*>(key);
  }

  std::unique_ptr<QWidget> window;
};

TEST_F(SessionsScreenTest, GridTilesShowRunningPausedAndFreeResourcesWithTheirCommands) {
  sql("UPDATE resources SET name = 'بلايستيشن ١' WHERE id = ?", {resource});
  const QString pausedResource = seedResource(2000);
  // Gives the second resource the plan as its default option before a session is started on it.
  sync([&](AppDatabase& d) { d.resourcePricingOptionsDao().setActivityOptions(pausedResource, activity, {plan}, plan); });
  const QString freeResource = seedResource(2500);
  const QString broken = seedResource(2500);
  sql("UPDATE resources SET status = 'maintenance', name = 'بلياردو' WHERE id = ?", {broken});
  start(QStringLiteral("أحمد علي"));
  StartSessionParams second;
  second.resourceId = pausedResource;
  second.employeeId = employee;
  second.customerName = QStringLiteral("منى");
  const Session paused = ok(repository->startSession(second));
  // Both sessions have run for 3725 seconds when the second is paused; the first one's clock must
  // read 01:02:05 below.
  clock->advanceSeconds(3725);
  ok(repository->pauseSession(paused.id, employee));

  SessionsScreen* screen = openBoard({1366, 768});
  testing::saveScreenshot(window.get(), QStringLiteral("sessions_board_grid"), {1366, 768});
  ASSERT_NE(screen->loadedBody(), nullptr);
  // The board is 40 pixels narrower than the window, so its columns are worked out for 1326.
  EXPECT_EQ(screen->loadedBody()->columns(), sessionsGridColumns(1366 - 40));
  // One active and one available out of four resources: the paused session is not counted as
  // active, nor the resource under maintenance as available.
  EXPECT_EQ(screen->subtitleText()->text(), QStringLiteral("١ نشطة · ١ متاحة"));

  EXPECT_EQ(find<StatusBadge>("session-status-" + resource)->label(), QStringLiteral("مشغول"));
  EXPECT_EQ(find<StatusBadge>("session-status-" + pausedResource)->label(), QStringLiteral("متوقف"));
  EXPECT_EQ(find<AppButton>("session-toggle-" + pausedResource)->text(), QStringLiteral("استئناف"));
  EXPECT_EQ(find<AppButton>("session-toggle-" + resource)->text(), QStringLiteral("إيقاف مؤقت"));
  ASSERT_NE(find("session-end-" + pausedResource), nullptr);
  ASSERT_NE(find("session-start-" + freeResource), nullptr);
  // A resource under maintenance offers no start command and shows its state where the price would
  // be.
  EXPECT_EQ(find("session-start-" + broken), nullptr);
  EXPECT_EQ(find<AppText>("session-tile-price-" + broken)->text(), QStringLiteral("تحت الصيانة"));
  EXPECT_EQ(find<AppText>("session-clock-" + resource)->text(), QStringLiteral("٠١:٠٢:٠٥"));

  // Filters: only paused sessions under "متوقف".
  screen->selectFilter(QStringLiteral("reserved"));
  EXPECT_NE(find("session-tile-" + pausedResource), nullptr);
  // Lets pending events run before checking that a tile is gone, since find() sees every child
  // still in the window.
  QApplication::processEvents();
  EXPECT_EQ(find("session-tile-" + resource), nullptr);
  screen->selectFilter(QStringLiteral("maintenance"));
  EXPECT_NE(find("session-tile-" + broken), nullptr);
}

TEST_F(SessionsScreenTest, RunningAndIdleTilesDrawTheWholeNameAndTheTypesArabicLabel) {
  sql("UPDATE resources SET name = 'طاولة بلياردو', type = 'billiard', category = 'tables' WHERE id = ?", {resource});
  // Same name and type as the running resource, so the two tiles differ by the session and by the
  // zone, which only this one has.
  const QString idle = seedResource(2500);
  sql("UPDATE resources SET name = 'طاولة بلياردو', type = 'billiard', category = 'tables', zone = 'الدور الأول' "
      "WHERE id = ?", {idle});
  const QString console = seedResource(2500);
  sql("UPDATE resources SET name = 'جهاز بلايستيشن خمسة في غرفة كبار الزوار الجديدة', type = 'ps5' WHERE id = ?", {console});
  start(QStringLiteral("أحمد علي"));

  // The running tile's overflow button leaves its name less room than the idle tile's.
  for (const int width : {1366, 1024}) {
    // Opens a new board for each width over the same rows; the session goes on running between the
    // rounds.
    openBoard({width, 768});
    testing::saveScreenshot(window.get(), QStringLiteral("sessions_board_billiard_%1").arg(width), {width, 768});
    for (const QString& id : {resource, idle, console}) {
      // Every line of the tile keeps its full height: a squeezed line loses its lower strokes
      // ("طاولة بلياردو" reads "طاولة بلياده").
      for (AppText* line : find("session-tile-" + id)->findChildren<AppText*>()) {
        EXPECT_GE(line->height(), line->sizeHint().height()) << width << " " << line->text().toStdString();
      }
      auto* name = find("session-tile-" + id)->findChild<AppText*>("session-tile-name");
      ASSERT_NE(name, nullptr);
      EXPECT_FALSE(name->isElided()) << width << " " << name->text().toStdString();
    }
    auto* detail = find("session-tile-" + idle)->findChild<AppText*>("session-tile-detail");
    // The detail line is the type's label followed by the zone. The console has no zone set, so
    // its line is the label alone, without the dot.
    EXPECT_EQ(detail->text(), QStringLiteral("بلياردو • الدور الأول"));
    EXPECT_EQ(find("session-tile-" + console)->findChild<AppText*>("session-tile-detail")->text(), QStringLiteral("PS5"));
  }
}

TEST_F(SessionsScreenTest, TheClockRunsOnlyWhileASessionIsActive) {
  const Session running = start();
  SessionsScreen* screen = openBoard({1366, 768});
  EXPECT_TRUE(screen->loadedBody()->isTicking());
  // The tile clocks tick once a second; the snapshot timer is a separate one that fires every 30
  // seconds.
  EXPECT_EQ(screen->loadedBody()->ticker()->interval(), 1000);
  EXPECT_EQ(screen->snapshotTimer()->interval(), 30000);
  EXPECT_TRUE(screen->snapshotTimer()->isActive());
  clock->advanceSeconds(61);
  // Redraws by hand instead of waiting for a tick, so the result depends on the test clock alone:
  // 61 seconds read 00:01:01.
  screen->loadedBody()->redraw();
  EXPECT_EQ(find<AppText>("session-clock-" + resource)->text(), QStringLiteral("٠٠:٠١:٠١"));

  // The pause goes out as the signed-in user and stops the ticker after the reload.
  screen->pause(running.id);
  // The loaded body is asked for again at each poll and tested for null, not kept from before the
  // pause, because the screen reloads in between.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const SessionsState& s = screen->cubit()->state();
    return !s.isLoading && !s.activeSessions.empty() && s.activeSessions[0].status == SessionStatus::Paused &&
           screen->loadedBody() && !screen->loadedBody()->isTicking();
  }));
  EXPECT_EQ(steered->pauseActors, std::vector<QString>{employee});
  EXPECT_FALSE(screen->loadedBody()->isTicking());
  screen->resume(running.id);
  // Resuming must start the ticker again after the reload.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->loadedBody() && screen->loadedBody()->isTicking(); }));
}

TEST_F(SessionsScreenTest, NarrowBoardsListDenseRowsAndTheEmptyBoardOffersNothing) {
  const Session running = start(QStringLiteral("سارة"));
  // Less the same 40 pixels, this window leaves 720 for the board. That is under the 760 where the
  // grid begins, so the columns are 0 and the list is shown.
  SessionsScreen* screen = openBoard({760, 700});
  testing::saveScreenshot(window.get(), QStringLiteral("sessions_board_dense"), {760, 700});
  EXPECT_EQ(screen->loadedBody()->columns(), 0);
  EXPECT_NE(find("sessions-list"), nullptr);
  auto* row = find("session-tile-" + resource);
  ASSERT_NE(row, nullptr);
  EXPECT_NE(find("session-end-" + resource), nullptr);

  // The running session is voided before the resources are marked deleted, so neither is left to
  // show. Both changes go past the cubit, hence the refresh.
  ok(repository->voidSession(admin, QStringLiteral("تجربة"), running.id));
  sql("UPDATE resources SET is_deleted = 1");
  await(screen->cubit()->refresh());
  EXPECT_TRUE(testing::waitUntilDrawn(window.get(), [&] { return find("sessions-empty-setup") != nullptr; }));
  EXPECT_EQ(screen->subtitleText()->text(), QStringLiteral("٠ نشطة · ٠ متاحة"));
  // With no resource to start on, the start button is off.
  EXPECT_FALSE(find<AppButton>("sessions-start")->isEnabled());
}

TEST_F(SessionsScreenTest, TappingAFreeResourceOpensTheStartDialogForIt) {
  SessionsScreen* screen = openBoard({1366, 768});
  QTest::mouseClick(find("session-tile-" + resource), Qt::LeftButton, {}, QPoint(40, 140));
  StartSessionDialog* dialog = nullptr;
  ASSERT_TRUE(QTest::qWaitFor([&] {
    // The dialog is a top-level window of its own and not a child of the board's window, so the
    // search goes through the application. Only a visible one counts.
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<StartSessionDialog*>(w); d && d->isVisible()) dialog = d;
    }
    return dialog != nullptr;
  }));
  // The dialog opens with the clicked tile's resource already chosen.
  EXPECT_EQ(dialog->selectedResourceId(), resource);
  dialog->dismiss();
  (void)screen;
}

TEST_F(SessionsScreenTest, RegisteringAgainIsRefusedAndTheRouteShowsTheBoard) {
  ServiceRegistry& registry = ServiceRegistry::instance();
  // Count and instance are taken before the second registration. It must throw and change neither,
  // so a refused call leaves no half-made entries behind.
  const std::size_t registered = registry.registrationCount();
  auto useCase = registry.get<StartSession>();
  EXPECT_THROW(registerSessionsPresentationDependencies(registry), std::logic_error);
  EXPECT_EQ(registry.registrationCount(), registered);
  EXPECT_EQ(registry.get<StartSession>(), useCase);
  // Each request for a cubit gives a new object, while the use case above is one shared instance.
  EXPECT_NE(registry.get<SessionPricingCubit>(), registry.get<SessionPricingCubit>());
  EXPECT_NE(registry.get<SessionsCubit>(), registry.get<SessionsCubit>());

  // The fixture does not register an edition, so it is added here before the router and its view
  // are built.
  registry.registerSingleton<AppEdition>(std::make_shared<AppEdition>(AppEdition::lounge));
  AppRouter router(AppEdition::lounge, *signIn);
  signIn->answerHasUsers(true);
  signIn->signIn(userOf(admin, UserRole::admin));
  // The router leaves the splash route once it knows that users exist and who is signed in. The
  // test moves to the board only after that.
  ASSERT_TRUE(QTest::qWaitFor([&] { return router.location() != AppRoutes::splash; }));
  // Declared after the router it refers to, so it is destroyed first.
  RouterView view(router);
  testing::showAndSettle(&view, {1366, 768});
  router.go(QStringLiteral("/sessions"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.findChild<SessionsScreen*>() != nullptr; }));
  EXPECT_NE(view.findChild<AppPageFrame*>(QStringLiteral("page-sessions")), nullptr);
  // An administrator may open the settlement history.
  EXPECT_NE(view.findChild<QWidget*>(QStringLiteral("sessions-history")), nullptr);
  // Lets the board finish loading before the local view and router are destroyed.
  settle(*view.findChild<SessionsScreen*>());
}

}  // namespace
}  // namespace orvanta
