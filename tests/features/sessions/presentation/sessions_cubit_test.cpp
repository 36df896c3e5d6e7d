/*
 * Checks how the sessions cubit turns repository answers into state: loaded lists, prefixed
 * errors, error codes, bills and the mark for a refused void. Most tests seed rows through the
 * fixture, load a fresh cubit, run a command and read state() once its future has finished. Held
 * reads and overlapping loads show that the newest load decides the lists, whatever order the
 * answers come in. The last two tests need no database and check the board's plain helper
 * functions.
 */
#include "features/sessions/presentation/cubit/sessions_cubit.h"

#include "features/resources/domain/repositories/pricing_plan_repository.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/sessions/presentation/widgets/sessions_board_support.h"

#include "features/sessions/presentation/sessions_screen_fixture.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;

class SessionsCubitTest : public testing::SessionsScreenFixture {};

TEST_F(SessionsCubitTest, LoadsResourcesRunningSessionsAndOnlyPositiveFixedDefaultPrices) {
  const QString fixedPlan = seedPlan(0, activity);
  sql("UPDATE pricing_plans SET billing_mode = 'fixed', fixed_price = 4500 WHERE id = ?", {fixedPlan});
  const QString zeroPlan = seedPlan(0, activity);
  sql("UPDATE pricing_plans SET billing_mode = 'fixed', fixed_price = 0 WHERE id = ?", {zeroPlan});
  const QString fixedResource = seedResource();
  const QString zeroResource = seedResource();
  // Each new resource gets its own default plan, one at 4500 and one at 0. With the fixture's own
  // resource that makes the three counted below, of which only the 4500 one may have a price
  // entry.
  sql("UPDATE resources SET pricing_plan_id = ? WHERE id = ?", {fixedPlan, fixedResource});
  sql("UPDATE resources SET pricing_plan_id = ? WHERE id = ?", {zeroPlan, zeroResource});
  const Session running = start(QStringLiteral("أحمد"));

  auto cubit = newCubit();
  await(cubit->loadSessionsData());
  const SessionsState& s = cubit->state();
  EXPECT_FALSE(s.isLoading);
  EXPECT_EQ(s.error, std::nullopt);
  EXPECT_EQ(s.resources.size(), 3u);
  ASSERT_EQ(s.activeSessions.size(), 1u);
  EXPECT_EQ(s.activeSessions[0].id, running.id);
  // The hourly default and the fixed option without a positive price give no entry.
  EXPECT_EQ(s.fixedDefaultPrices, (std::map<QString, int64_t>{{fixedResource, 4500}}));
}

TEST_F(SessionsCubitTest, CommandFailuresCarryTheirPrefixAndOnlyAFailedEndItsCode) {
  const Session running = start();
  // The user is signed in before any command, since the pause further down must be sent under this
  // id.
  signIn->signIn(userOf(employee, UserRole::employee));
  auto cubit = newCubit();
  await(cubit->loadSessionsData());

  // The repository refuses this one itself. The text gets the prefix of the command, and no code
  // is kept because only a failed end keeps one.
  EXPECT_FALSE(await(cubit->resumeSession(running.id)));  // it is not paused
  ASSERT_TRUE(cubit->state().error.has_value());
  EXPECT_TRUE(cubit->state().error->startsWith(QStringLiteral("فشل استئناف الجلسة: ")));
  EXPECT_EQ(cubit->state().errorCode, std::nullopt);
  EXPECT_EQ(cubit->state().activeSessions.size(), 1u);  // a failure keeps the lists

  // Answers the end request without reaching the store, so the session is still running when it is
  // paused below.
  steered->endFailures.push_back(ConflictFailure(QStringLiteral("تغيرت الفاتورة"), QStringLiteral("BILL_CHANGED")));
  EndSessionParams end;
  end.sessionId = running.id;
  end.employeeId = employee;
  EXPECT_FALSE(await(cubit->endSession(end)));
  EXPECT_EQ(cubit->state().error, QStringLiteral("فشل إنهاء الجلسة: تغيرت الفاتورة"));
  EXPECT_EQ(cubit->state().errorCode, QStringLiteral("BILL_CHANGED"));

  // Pause sends the signed-in user; its success reloads and clears the failure.
  EXPECT_TRUE(await(cubit->pauseSession(running.id)));
  EXPECT_EQ(steered->pauseActors, std::vector<QString>{employee});
  EXPECT_EQ(cubit->state().error, std::nullopt);
  EXPECT_EQ(cubit->state().errorCode, std::nullopt);
  ASSERT_EQ(cubit->state().activeSessions.size(), 1u);
  EXPECT_EQ(cubit->state().activeSessions[0].status, SessionStatus::Paused);
}

TEST_F(SessionsCubitTest, VoidMarksAPermissionRefusalAndClearsTheMarkFirst) {
  const Session running = start();
  auto cubit = newCubit();
  await(cubit->loadSessionsData());
  clock->advanceSeconds(600);  // past the grace period: an employee may not void

  EXPECT_FALSE(await(cubit->voidSession({running.id, employee, QStringLiteral("خطأ في الجهاز")})));
  EXPECT_TRUE(cubit->state().isVoidPermissionDenied);
  EXPECT_TRUE(cubit->state().error->startsWith(QStringLiteral("فشل إلغاء الجلسة: ")));

  // Blank text is refused for its reason and not for lack of permission, so the mark left by the
  // attempt before must be gone.
  EXPECT_FALSE(await(cubit->voidSession({running.id, employee, QStringLiteral("   ")})));
  EXPECT_FALSE(cubit->state().isVoidPermissionDenied);

  // An admin may void after the grace period, and the reload that follows empties the running
  // list.
  EXPECT_TRUE(await(cubit->voidSession({running.id, admin, QStringLiteral("خطأ في الجهاز")})));
  EXPECT_TRUE(cubit->state().activeSessions.empty());
}

TEST_F(SessionsCubitTest, AnOlderLoadThatAnswersLastIsDropped) {
  const Session running = start();
  auto cubit = newCubit();
  // From here each read of the running sessions is made when asked for, but its answer waits for
  // release(). The loads cannot be awaited before that, so their futures are kept.
  steered->holdActiveReads = true;
  QFuture<void> older = cubit->loadSessionsData();
  // The older read must have been asked for before the session is voided; otherwise it could miss
  // the session and prove nothing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return steered->held.size() == 1; }, 5000));
  // The session ends between the two reads.
  (void)await(repository->voidSession(admin, QStringLiteral("تجربة"), running.id));
  QFuture<void> newer = cubit->loadSessionsData();
  ASSERT_TRUE(QTest::qWaitFor([&] { return steered->held.size() == 2; }, 5000));

  // Answers the second read first. It was asked for after the void, so it lists no session.
  steered->release(1);
  await(newer);
  EXPECT_TRUE(cubit->state().activeSessions.empty());
  // The first read's answer arrives last and must neither bring the session back nor leave the
  // cubit loading.
  steered->release(0);  // still shows the session running
  await(older);
  EXPECT_TRUE(cubit->state().activeSessions.empty());
  EXPECT_FALSE(cubit->state().isLoading);
}

// Loads overlap whenever the board refreshes while it loads; each finishes, the newest wins, and
// a holder destroyed while its loads run is left alone by their answers.
TEST_F(SessionsCubitTest, ManyOverlappingLoadsAllFinishAlsoWhenTheHolderGoesMidway) {
  const Session running = start();
  for (const bool dropHolder : {false, true}) {
    SCOPED_TRACE(dropHolder);
    auto cubit = newCubit();
    std::vector<QFuture<void>> loads;
    // None is awaited here, so the 40 loads overlap.
    for (int i = 0; i < 40; ++i) loads.push_back(cubit->loadSessionsData());
    // Watches the cubit without owning it. After the loads it must be null exactly when the test
    // gave up its handle, which shows that no load goes on keeping the cubit alive.
    QPointer<SessionsCubit> watched(cubit.get());
    if (dropHolder) cubit.reset();
    // Every future has to finish, also those whose cubit is gone; a load that dropped its promise
    // without an answer would show up here.
    for (QFuture<void>& load : loads) await(load);
    EXPECT_EQ(watched.isNull(), dropHolder);
    if (!dropHolder) {
      EXPECT_FALSE(cubit->state().isLoading);
      ASSERT_EQ(cubit->state().activeSessions.size(), 1u);
      EXPECT_EQ(cubit->state().activeSessions[0].id, running.id);
    }
  }
}

TEST_F(SessionsCubitTest, BillsAreKeptPerSessionAndSnapshotsSkipPausedSessions) {
  const Session running = start();
  auto cubit = newCubit();
  await(cubit->loadSessionsData());
  clock->advanceSeconds(1800);
  await(cubit->snapshotAllSessionsTimes());
  // One session is running, so one call reaches the repository. The count must still be 1 after
  // the pause.
  EXPECT_EQ(steered->snapshots, 1);
  const auto bill = await(cubit->loadSessionBill(running.id));
  ASSERT_TRUE(bill.has_value());
  EXPECT_EQ(cubit->state().bills.at(running.id), *bill);
  EXPECT_FALSE(cubit->state().isBillLoading);

  (void)await(repository->pauseSession(running.id, employee));
  // The pause was made directly in the repository, so the cubit learns of it only through this
  // refresh.
  await(cubit->refresh());
  await(cubit->snapshotAllSessionsTimes());
  EXPECT_EQ(steered->snapshots, 1);
  // An unknown id gives no bill and sets the error, while the bill already kept for the other
  // session stays the only entry.
  EXPECT_FALSE(await(cubit->loadSessionBill(QStringLiteral("missing"))).has_value());
  EXPECT_TRUE(cubit->state().error->startsWith(QStringLiteral("فشل تحميل فاتورة الجلسة: ")));
  EXPECT_EQ(cubit->state().bills.size(), 1u);
}

TEST(SessionsBoardSupport, GridColumnsFollowTheBoardWidth) {
  // 0 columns means the list of dense rows. One pixel decides between 759 and 760, and from 3000
  // to 10000 the count stays at 8.
  const struct {
    int width;
    int columns;
  } cases[] = {{759, 0}, {760, 2}, {1036, 4}, {3000, 8}, {10000, 8}};
  for (const auto& c : cases) EXPECT_EQ(sessionsGridColumns(c.width), c.columns) << "width " << c.width;
}

TEST(SessionsBoardSupport, ShownStatusFollowsTheRunningSession) {
  Resource resource;
  resource.id = QStringLiteral("r");
  resource.status = ResourceStatus::Available;
  Session paused;
  paused.resourceId = QStringLiteral("r");
  paused.status = SessionStatus::Paused;
  // The resource's own row says available throughout; the session decides what is shown, reserved
  // while paused and busy while active.
  EXPECT_EQ(effectiveStatus(resource, {paused}), ResourceStatus::Reserved);
  paused.status = SessionStatus::Active;
  EXPECT_EQ(effectiveStatus(resource, {paused}), ResourceStatus::Busy);
  resource.status = ResourceStatus::Reserved;
  // With no session for it, the resource's own status is shown.
  EXPECT_EQ(effectiveStatus(resource, {}), ResourceStatus::Reserved);
  EXPECT_EQ(shownStatusLook(ResourceStatus::Reserved).longLabel, QStringLiteral("متوقف مؤقتاً"));
  const auto filters = sessionsFilters({resource}, {});
  // The filters are read by position, so changing their order breaks these two checks.
  EXPECT_EQ(filters[0].count, 1);  // "all"
  EXPECT_EQ(filters[3].count, 1);  // "reserved"
  // 3725 seconds are 3600 + 2 × 60 + 5, so 01:02:05. The short form drops the seconds.
  EXPECT_EQ(sessionClockText(std::chrono::seconds(3725)), QStringLiteral("٠١:٠٢:٠٥"));
  EXPECT_EQ(sessionHoursMinutesText(std::chrono::seconds(3725)), QStringLiteral("١س ٢د"));
}

}  // namespace
}  // namespace orvanta
