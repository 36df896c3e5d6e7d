/*
 * Drives the dashboard cubit over a real database with a recorded profit report, and checks the
 * state each load leaves behind. Most tests seed rows, build a cubit, await loadDashboardData()
 * and compare the figures. Where timing matters, the report is held so that the test decides when,
 * and in which order, overlapping loads get their answers. The signed-in user is read through a
 * callback, so a test can change it even while a load is running.
 */
#include "features/dashboard/presentation/cubit/dashboard_cubit.h"

#include "features/dashboard/presentation/dashboard_fixture.h"
#include "support/await_future.h"

#include <QTest>

namespace orvanta {
namespace {

using testing::await;
using testing::RecordingProfitReport;

class DashboardCubitTest : public testing::DashboardFixture {
 protected:
  // Runs one full load on a fresh cubit and returns its state, so no figure can carry over from an
  // earlier call.
  DashboardState loaded() {
    auto cubit = newCubit();
    await(cubit->loadDashboardData());
    return cubit->state();
  }
};

TEST_F(DashboardCubitTest, OnlyAnAdministratorTriggersTheProfitReportAndSeesItsThreeNumbers) {
  profit->answer = RecordingProfitReport::report(125050, 2, 1);

  // The first pass has nobody signed in, the second an employee. An answer is ready in both, so
  // zeros show that it was not used.
  for (const bool employeeSignedIn : {false, true}) {
    signedIn.reset();
    if (employeeSignedIn) signInEmployee();
    const DashboardState s = loaded();
    EXPECT_EQ(s.todayRevenue, 0);
    EXPECT_EQ(s.unknownCostLineCount, 0);
    EXPECT_EQ(s.inventoryIntegrityIssueCount, 0);
  }
  EXPECT_TRUE(profit->calls.empty());

  signInAdmin();
  const DashboardState s = loaded();
  ASSERT_EQ(profit->calls.size(), 1u);
  const DateTime midnight = DateTime::local(2026, 3, 14);
  // The period starts and ends at the same local midnight, which asks for the single day of the
  // fake clock.
  EXPECT_EQ(profit->calls[0], (GenerateProfitLossReportParams{midnight, midnight, admin}));
  EXPECT_EQ(s.todayRevenue, 125050);
  EXPECT_EQ(s.unknownCostLineCount, 2);
  EXPECT_EQ(s.inventoryIntegrityIssueCount, 1);

  // A failed report is not reported: zeros, and the rest loads.
  profit->failure = DatabaseFailure(QStringLiteral("تعذر"));
  // Two in stock is below the reorder level of 10, so one alert proves that the stock read still
  // ran beside the failed report.
  product(QStringLiteral("كولا"), 2);
  const DashboardState failed = loaded();
  EXPECT_FALSE(failed.error);
  EXPECT_EQ(failed.todayRevenue, 0);
  EXPECT_EQ(failed.lowStockAlerts, 1);
}

TEST_F(DashboardCubitTest, ALostRightWhileTheReportRunsGivesZeros) {
  signInAdmin();
  profit->hold = true;
  auto cubit = newCubit();
  QFuture<void> load = cubit->loadDashboardData();
  // The sign-in may change only after the report call is waiting. Any earlier and the load could
  // start as an employee's and never ask for the report.
  ASSERT_TRUE(QTest::qWaitFor([&] { return profit->held.size() == 1; }));
  signInEmployee();
  profit->release(RecordingProfitReport::report(99900, 3, 0));
  await(load);
  EXPECT_FALSE(cubit->state().isLoading);
  EXPECT_EQ(cubit->state().todayRevenue, 0);
  EXPECT_EQ(cubit->state().unknownCostLineCount, 0);
}

TEST_F(DashboardCubitTest, CountsResourcesWithoutTheDeletedOnesAndLetsRunningSessionsStandInForBusy) {
  struct Case {
    const char* what;
    std::vector<const char*> statuses;
    int sessions;
    int available, busy, reserved;
  };
  // Busy is the larger of the stored busy count and the running sessions, and the excess is taken
  // from the available ones, not below zero. In the second case 1 is stored busy and 3 run, so
  // busy is 3 and available is 3 - 2 = 1. Maintenance and disabled resources count only in the
  // total.
  const Case cases[] = {
      {"all available, two running", {"available", "available", "available", "available", "reserved"}, 2, 2, 2, 1},
      {"one stored busy, three running", {"busy", "available", "available", "available"}, 3, 3, 1, 0},
      {"more running than free", {"reserved", "reserved", "available"}, 3, 0, 3, 2},
      {"nothing running", {"available", "maintenance", "disabled"}, 0, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // Sessions go first because their rows refer to resources.
    sql("DELETE FROM sessions");
    sql("DELETE FROM resources");
    std::vector<QString> ids;
    for (const char* status : c.statuses) ids.push_back(resource(QStringLiteral("جهاز %1").arg(ids.size() + 1), status));
    // Stored as busy, so counting it by mistake would change both the total and the busy figure.
    const QString gone = resource(QStringLiteral("محذوف"), "busy", true);
    // Sessions take the first resources in order whatever their stored status, so a case must not
    // ask for more sessions than it has statuses.
    for (int i = 0; i < c.sessions; ++i) (void)session(ids[static_cast<size_t>(i)]);

    const DashboardState s = loaded();
    EXPECT_EQ(s.totalResources, static_cast<int>(c.statuses.size())) << c.what;
    EXPECT_EQ(s.availableResources, c.available) << c.what;
    EXPECT_EQ(s.busyResources, c.busy) << c.what;
    EXPECT_EQ(s.reservedResources, c.reserved) << c.what;
    EXPECT_EQ(s.activeSessionsCount, c.sessions) << c.what;
    EXPECT_TRUE(std::none_of(s.resources.begin(), s.resources.end(), [&](const Resource& r) { return r.id == gone; }))
        << c.what;
  }
}

TEST_F(DashboardCubitTest, ReadsTodaysCafeteriaOrdersAndLowStockAndAFailedSessionsReadLeavesTheResources) {
  // Two of these four orders count: the last millisecond of the 14th and 09:00. The cancelled one
  // and the one at the next midnight do not.
  cafeteriaOrder(DateTime::local(2026, 3, 14, 23, 59, 59, 999));
  cafeteriaOrder(DateTime::local(2026, 3, 14, 9, 0));
  cafeteriaOrder(DateTime::local(2026, 3, 14, 9, 30), "cancelled");
  cafeteriaOrder(DateTime::local(2026, 3, 15, 0, 0));
  // Stock of exactly 10 already counts as low, so 10 and 0 give two alerts and 40 gives none.
  product(QStringLiteral("كولا"), 10);
  product(QStringLiteral("شيبسي"), 0);
  product(QStringLiteral("مياه"), 40);
  const QString busy = resource(QStringLiteral("PS5 - 1"), "busy");
  (void)resource(QStringLiteral("PS5 - 2"));
  (void)session(busy);

  DashboardState s = loaded();
  EXPECT_EQ(s.todaySalesCount, 2);
  EXPECT_EQ(s.lowStockAlerts, 2);
  EXPECT_EQ(s.activeSessionsCount, 1);

  // Only the sessions read breaks. The other tables stay readable, so the load must finish without
  // an error.
  sql("ALTER TABLE sessions RENAME TO sessions_elsewhere");
  s = loaded();
  EXPECT_FALSE(s.error);
  EXPECT_EQ(s.activeSessionsCount, 0);
  EXPECT_TRUE(s.activeSessions.empty());
  ASSERT_EQ(s.resources.size(), 2u);
  // With no sessions to count, the one busy resource comes from its stored status.
  EXPECT_EQ(s.busyResources, 1);
}

// A count whose read throws what is no database refusal.
class ThrowingDayCount final : public CafeteriaOrderDayCount {
 public:
  // Returns a future that has already finished with an exception. The exception has to be set
  // between start() and finish(), or the waiting side would not receive it.
  QFuture<int> countCreatedOn(const DateTime&) override {
    QPromise<int> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(std::runtime_error("disk on fire")));
    promise.finish();
    return promise.future();
  }
};

TEST_F(DashboardCubitTest, AnExceptionEndsTheLoadWithItsTextAndARefreshStartsClean) {
  signInAdmin();
  profit->answer = RecordingProfitReport::report(5000);
  product(QStringLiteral("كولا"), 1);
  auto cubit = newCubit();
  await(cubit->loadDashboardData());
  EXPECT_EQ(cubit->state().todayRevenue, 5000);

  // A cubit gets its day count when it is built, so this swap reaches `failing` but not the cubit
  // loaded above.
  dayCount = std::make_shared<ThrowingDayCount>();
  auto failing = newCubit();
  await(failing->loadDashboardData());
  ASSERT_TRUE(failing->state().error);
  EXPECT_EQ(*failing->state().error, QStringLiteral("حدث خطأ: disk on fire"));
  EXPECT_FALSE(failing->state().isLoading);
  EXPECT_EQ(failing->state().lowStockAlerts, 0);  // the figures of the loading state

  // The refresh's first state zeroes the revenue and clears the error.
  profit->hold = true;
  // The refresh is not awaited and its report is held, so the first recorded state must have been
  // emitted before refresh() returned.
  std::vector<DashboardState> states;
  QObject::connect(failing.get(), &CubitSignals::stateChanged, [&] { states.push_back(failing->state()); });
  (void)failing->refresh();
  ASSERT_FALSE(states.empty());
  EXPECT_TRUE(states.front().isLoading);
  EXPECT_FALSE(states.front().error);
  EXPECT_EQ(states.front().todayRevenue, 0);
}

TEST_F(DashboardCubitTest, AnOlderLoadThatAnswersLastNeverReplacesTheNewerOne) {
  signInAdmin();
  profit->hold = true;
  auto cubit = newCubit();
  QFuture<void> older = cubit->loadDashboardData();
  // Starts while the first load's report is still waiting, so two loads of the same cubit overlap.
  QFuture<void> newer = cubit->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return profit->held.size() == 2; }));

  // The newer one answers first and is shown; the older answer that follows changes nothing.
  auto olderPromise = profit->held.front();
  // release() answers the front of the queue. Taking the older promise out makes the newer load
  // the next to be answered; it is put back afterwards to answer last.
  profit->held.pop_front();
  profit->release(RecordingProfitReport::report(2000));
  await(newer);
  EXPECT_FALSE(cubit->state().isLoading);
  EXPECT_EQ(cubit->state().todayRevenue, 2000);
  profit->held.push_back(olderPromise);
  profit->release(RecordingProfitReport::report(1000));
  await(older);
  // Lets anything still queued by the late answer run, so that a wrong overwrite would show in the
  // next check.
  QCoreApplication::processEvents();
  EXPECT_EQ(cubit->state().todayRevenue, 2000);

  // The other way round: the older answers first while the newer still runs; it stays loading.
  QFuture<void> first = cubit->refresh();
  QFuture<void> second = cubit->refresh();
  ASSERT_TRUE(QTest::qWaitFor([&] { return profit->held.size() == 2; }));
  // Nothing is taken out this time, so the first release answers `first` and the next one
  // `second`.
  profit->release(RecordingProfitReport::report(3000));
  await(first);
  EXPECT_TRUE(cubit->state().isLoading);
  // The 3000 of the overtaken load must not appear, not even while the newer load is pending.
  EXPECT_EQ(cubit->state().todayRevenue, 0);
  profit->release(RecordingProfitReport::report(4000));
  await(second);
  EXPECT_FALSE(cubit->state().isLoading);
  EXPECT_EQ(cubit->state().todayRevenue, 4000);
}

}  // namespace
}  // namespace orvanta
