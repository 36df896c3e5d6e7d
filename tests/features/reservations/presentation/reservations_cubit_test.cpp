/*
 * Runs the reservations cubit over the database of the reservation fixture and checks both what it
 * publishes and what it stores. A test builds a cubit with newCubit(), starts a call, awaits its
 * future and then reads cubit->state(), while rows(), count() and stored() look past the cubit at
 * the tables. Calls that change data answer true or false, and the state carries the matching
 * flag, error or message. Several tests hold a future back on purpose, to see what happens when a
 * second call, a newer load or close() arrives before it is done.
 */
#include "features/reservations/presentation/cubit/reservations_cubit.h"

#include "features/reservations/domain/usecases/reservation_usecases.h"
#include "features/sessions/domain/usecases/session_usecases.h"

#include "features/reservations/reservation_fixture.h"
#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace orvanta {
namespace {

using testing::await;

class ReservationsCubitTest : public testing::ReservationFixture {
 protected:
  // The use cases share the fixture's repositories, so a row seeded through the fixture is visible
  // to the cubit at once. Each call gives a cubit with its own state. The local `repo` converts
  // the pointer to the interface type once for the four use cases that take it.
  std::shared_ptr<ReservationsCubit> newCubit() {
    std::shared_ptr<ReservationRepository> repo = reservations;
    ReservationsCubit::UseCases useCases{std::make_shared<GetReservations>(repo), std::make_shared<CreateReservation>(repo),
                                         std::make_shared<UpdateReservation>(repo),
                                         std::make_shared<MarkReservationAsNoShow>(repo),
                                         std::make_shared<StartSession>(repository)};
    return std::make_shared<ReservationsCubit>(std::move(useCases), clock);
  }

  // `count` includes the first booking: four from 13 April gives 13, 20 and 27 April and 4 May.
  CreateReservationParams series(const DateTime& start, int count) const {
    CreateReservationParams p = booking(start, 60);
    p.recurrenceRule = QStringLiteral("weekly");
    p.repeatCount = count;
    return p;
  }

  // Sorted by julianday(), so the order is that of the instants and not of the stored text. Tests
  // rely on it when they index the result by week.
  std::vector<ReservationModel> rows() {
    return sync([&](AppDatabase& d) { return d.reservations().list("ORDER BY julianday(reservation_time)"); });
  }
};

// A series has to step by calendar weeks. Stepping by 168 hours from 20 April 18:00 would land on
// 27 April at 19:00, because one hour is skipped in between.
TEST_F(ReservationsCubitTest, AWeeklySeriesKeepsItsWallClockHourAcrossAClockChange) {
  // Has to come before the first DateTime::local, since that call and toLocal() both depend on the
  // zone in force.
  const testing::ScopedTimeZone cairo("Africa/Cairo");  // summer time begins on Friday 24 April 2026
  auto cubit = newCubit();
  EXPECT_TRUE(await(cubit->createReservationData(series(DateTime::local(2026, 4, 13, 18), 4))));
  const std::vector<ReservationModel> stored = rows();
  // Stops the test on a wrong count, because stored[3] is read below.
  ASSERT_EQ(stored.size(), 4u);
  const int days[] = {13, 20, 27};
  for (size_t i = 0; i < stored.size(); ++i) {
    const DateTime::Fields f = stored[i].reservationTime.toLocal().fields();
    EXPECT_EQ(f.hour, 18) << i;
    EXPECT_EQ(f.minute, 0) << i;
    // The fourth booking falls in May, so the list of April days covers the first three and the
    // month is checked after the loop.
    if (i < 3) {
      EXPECT_EQ(f.day, days[i]) << i;
    }
    EXPECT_EQ(stored[i].recurrenceRule, QStringLiteral("weekly"));
    EXPECT_EQ(stored[i].status, "pending");
  }
  EXPECT_EQ(stored[3].reservationTime.toLocal().fields().month, 5);
  EXPECT_TRUE(cubit->state().actionSuccess);
  // The message is used for weeks that could not be booked; here there are none.
  EXPECT_EQ(cubit->state().message, std::nullopt);
}

TEST_F(ReservationsCubitTest, ASeriesNamesTheWeeksItCouldNotBookOrWaitlistsThem) {
  const DateTime monday = DateTime::local(2026, 3, 16, 18);
  // Blocks the third week at exactly its hour: 16 March plus 14 days is 30 March. Weeks one, two
  // and four stay free.
  seedReservation(monday.addDays(14), 60, QStringLiteral("confirmed"));
  auto cubit = newCubit();
  EXPECT_TRUE(await(cubit->createReservationData(series(monday, 4))));
  EXPECT_EQ(rows().size(), 4u);  // three of the series and the booking in the way
  const ReservationsState& s = cubit->state();
  // A partly booked series still counts as a success: the gap is reported through unbookedDates
  // and message, while error stays empty.
  EXPECT_TRUE(s.actionSuccess);
  EXPECT_FALSE(s.isSubmitting);
  EXPECT_EQ(s.error, std::nullopt);
  EXPECT_EQ(s.unbookedDates, std::vector<DateTime>{monday.addDays(14)});
  // The text ends with the skipped date, 2026/03/30, written in Arabic-Indic digits.
  EXPECT_EQ(s.message, QStringLiteral("لم تُحجز هذه المواعيد من السلسلة لتعارضها مع حجز آخر أو لتعذّر حفظها: ٢٠٢٦/٠٣/٣٠"));

  // With the waitlist allowed the blocked week is waitlisted instead.
  sql("DELETE FROM reservations WHERE recurrence_rule = 'weekly'");
  // The delete above left just the blocking booking, so four new rows make five.
  CreateReservationParams waiting = series(monday, 4);
  waiting.allowWaitlist = true;
  EXPECT_TRUE(await(cubit->createReservationData(waiting)));
  EXPECT_EQ(rows().size(), 5u);
  // Looks for the row at the blocked instant: it must belong to the series and hold the first
  // place on the waitlist.
  EXPECT_EQ(count("SELECT COUNT(*) FROM reservations WHERE waitlist_rank = 1 AND recurrence_rule = 'weekly' "
                  "AND julianday(reservation_time) = julianday(?)",
                  {monday.addDays(14)}),
            1);
  // Both values were set by the first series, so this also shows that a new request clears them.
  EXPECT_EQ(cubit->state().unbookedDates, std::vector<DateTime>{});
  EXPECT_EQ(cubit->state().message, std::nullopt);
}

TEST_F(ReservationsCubitTest, ATakenFirstWeekStoresNothingAndACountOfOneBooksOnce) {
  const DateTime monday = DateTime::local(2026, 3, 16, 18);
  seedReservation(monday, 60, QStringLiteral("pending"));
  auto cubit = newCubit();
  // Starts at 18:30, inside the booking from 18:00 to 19:00. A conflict in the first week refuses
  // the whole series, although the three later weeks are free; compare the test above, where a
  // later week is merely skipped.
  EXPECT_FALSE(await(cubit->createReservationData(series(monday.addSeconds(1800), 4))));
  EXPECT_EQ(cubit->state().error, QStringLiteral("يوجد تعارض مع حجز آخر في نفس الوقت على هذا الجهاز"));
  EXPECT_FALSE(cubit->state().isSubmitting);
  EXPECT_EQ(rows().size(), 1u);

  // A count of one is a valid series: one row, which still carries the weekly rule.
  EXPECT_TRUE(await(cubit->createReservationData(series(monday.addDays(1), 1))));
  EXPECT_EQ(cubit->state().error, std::nullopt);
  const std::vector<ReservationModel> stored = rows();
  ASSERT_EQ(stored.size(), 2u);
  // Index 1 is the new Tuesday booking, as rows() sorts by time and the seeded one is on Monday.
  EXPECT_EQ(stored[1].recurrenceRule, QStringLiteral("weekly"));

  CreateReservationParams unknown = booking(monday.addDays(2), 60);
  // A fresh id that belongs to no customer. The refusal reaches the state as a general prefix
  // followed by the reason.
  unknown.customerId = testing::newId();
  EXPECT_FALSE(await(cubit->createReservationData(unknown)));
  EXPECT_EQ(cubit->state().error, QStringLiteral("فشل إنشاء الحجز: العميل غير موجود أو مؤرشف"));
}

// The bookings sit around the borders of March: one on the 14th, one in the last second of the
// 31st and one half an hour into April. The month load must take the second and leave the third.
TEST_F(ReservationsCubitTest, LoadsADayOrAMonthAndKeepsTheListWhenAReadFails) {
  const QString today = book(at(9), 30).id;
  const QString lastMinute = book(DateTime::local(2026, 3, 31, 23, 59, 59), 30).id;
  book(DateTime::local(2026, 4, 1, 0, 30), 30);
  auto cubit = newCubit();
  await(cubit->loadReservations());
  ASSERT_EQ(cubit->state().reservations.size(), 1u);
  EXPECT_EQ(cubit->state().reservations[0].id, today);
  // Without an argument the load takes the clock's current moment, time of day included, as the
  // selected date.
  EXPECT_EQ(cubit->state().selectedDate, DateTime::fromQDateTime(clock->now()));

  // The 20th has no booking of its own, so two results prove that the month was read and not the
  // day. The selected date keeps 15:30 and is not cut to the start of the month.
  const DateTime chosen = DateTime::local(2026, 3, 20, 15, 30);
  await(cubit->loadReservationsForMonth(chosen));
  ASSERT_EQ(cubit->state().reservations.size(), 2u);
  EXPECT_EQ(cubit->state().reservations[1].id, lastMinute);
  EXPECT_EQ(cubit->state().selectedDate, chosen);

  seedReservation(at(12), 30, QStringLiteral("Confirmed"));  // a status no version writes
  // The unreadable status makes this read fail. The two loaded bookings and the chosen date must
  // both survive, so the screen never shows one day's date over another day's list.
  await(cubit->loadReservations(at(8)));
  EXPECT_EQ(cubit->state().error, QStringLiteral("فشل تحميل الحجوزات"));
  EXPECT_FALSE(cubit->state().isLoading);
  EXPECT_EQ(cubit->state().reservations.size(), 2u);
  EXPECT_EQ(cubit->state().selectedDate, chosen);
}

TEST_F(ReservationsCubitTest, AnOlderLoadNeverReplacesANewerOne) {
  // Gives the older load a non-empty answer, so that a stale list would be noticed in place of
  // tomorrow's empty one.
  book(at(9), 30);
  auto cubit = newCubit();
  // The answers published: the loading state the newer load shows first still carries the day
  // already on screen, and is no answer of the older load.
  std::vector<std::optional<DateTime>> published;
  QObject::connect(cubit.get(), &CubitSignals::stateChanged, [&] {
    if (!cubit->state().isLoading) published.push_back(cubit->state().selectedDate);
  });
  const DateTime tomorrow = at(9, 0, 15);
  // Both loads are started before either is awaited, which makes them overlap.
  auto older = cubit->loadReservations(at(9));
  // A read that is done before its answer is awaited may publish at once; what counts is that
  // nothing of it shows once the newer load was asked for.
  const auto askedNewer = static_cast<std::ptrdiff_t>(published.size());
  auto newer = cubit->loadReservations(tomorrow);
  // The older one is awaited too, so that a late answer of it has had its chance to do harm before
  // the state is checked.
  await(older);
  await(newer);
  EXPECT_EQ(cubit->state().selectedDate, tomorrow);
  EXPECT_TRUE(cubit->state().reservations.empty());
  // Skips what was published before the newer load was asked for and counts the older day in the
  // rest.
  EXPECT_EQ(std::count(published.begin() + askedNewer, published.end(), std::optional<DateTime>(at(9))), 0);
}

TEST_F(ReservationsCubitTest, EditsAndNoShowsReportTheirRefusalsAndReloadTheSelectedDay) {
  // Two bookings of one hour, at 18:00 and 20:00. Moving the first to 20:30 puts it inside the
  // second.
  const Reservation mine = book(at(18), 60);
  book(at(20), 60);
  auto cubit = newCubit();
  await(cubit->loadReservations(at(12)));

  UpdateReservationParams onto;
  onto.reservationId = mine.id;
  onto.reservationTime = at(20, 30);
  onto.employeeId = employee;
  EXPECT_FALSE(await(cubit->updateReservationData(onto)));
  EXPECT_EQ(cubit->state().error, QStringLiteral("يوجد تعارض مع حجز آخر في نفس الوقت على هذا الجهاز"));

  // Sets just the status; the time stays unset, so this edit cannot run into the other booking.
  UpdateReservationParams confirm;
  confirm.reservationId = mine.id;
  confirm.status = ReservationStatus::Confirmed;
  confirm.employeeId = employee;
  EXPECT_TRUE(await(cubit->updateReservationData(confirm)));
  EXPECT_TRUE(cubit->state().actionSuccess);
  EXPECT_EQ(cubit->state().error, std::nullopt);
  // The edit's future may finish before the reload it starts, so the list is polled. Index 0 is
  // the 18:00 booking, the earlier of the two.
  ASSERT_TRUE(QTest::qWaitFor([&] {
    const auto& list = cubit->state().reservations;
    return !cubit->state().isLoading && !list.empty() && list[0].status == ReservationStatus::Confirmed;
  }));

  // A booking of another day, not among the loaded ones, can be edited too.
  const Reservation later = book(at(10, 0, 20), 60);
  UpdateReservationParams move;
  move.reservationId = later.id;
  move.reservationTime = at(11, 0, 20);
  move.employeeId = employee;
  EXPECT_TRUE(await(cubit->updateReservationData(move)));

  // An unknown id fails, and the English reason is appended unchanged to the Arabic prefix.
  EXPECT_FALSE(await(cubit->markReservationAsNoShowData({testing::newId(), employee})));
  EXPECT_EQ(cubit->state().error, QStringLiteral("فشل تسجيل عدم الحضور: Reservation not found"));
  cubit->clearError();
  EXPECT_EQ(cubit->state().error, std::nullopt);
  EXPECT_TRUE(await(cubit->markReservationAsNoShowData({mine.id, employee})));
  // The column holds "noShow" in mixed case, so queries must use that spelling.
  EXPECT_EQ(stored(mine.id).status, "noShow");
}

TEST_F(ReservationsCubitTest, ASecondStartOfTheSameBookingDoesNothingWhileTheFirstRuns) {
  const Reservation r = book(at(18), 60);
  auto cubit = newCubit();
  auto first = cubit->startSessionFromReservation(QStringLiteral("ليلى"), employee, r.id, resource);
  // A copy, not a reference: it is compared below with the live state to show that the second call
  // changed nothing.
  const ReservationsState during = cubit->state();
  EXPECT_TRUE(during.isSubmitting);
  auto second = cubit->startSessionFromReservation(QStringLiteral("ليلى"), employee, r.id, resource);
  // The refused call hands back a future that is already finished, so its result can be read
  // without running the event loop.
  EXPECT_TRUE(second.isFinished());
  EXPECT_FALSE(second.result());
  EXPECT_EQ(cubit->state(), during);

  EXPECT_TRUE(await(first));
  EXPECT_TRUE(cubit->state().actionSuccess);
  EXPECT_FALSE(cubit->state().isSubmitting);
  // Counts in the table, since two answers alone would not show whether a second session was
  // stored.
  EXPECT_EQ(count("SELECT COUNT(*) FROM sessions WHERE reservation_id = ?", {r.id}), 1);
  EXPECT_EQ(stored(r.id).status, "completed");

  // Once it ended, a new start is refused by the session start itself, its message unchanged.
  EXPECT_FALSE(await(cubit->startSessionFromReservation(QStringLiteral("ليلى"), employee, r.id, resource)));
  EXPECT_EQ(cubit->state().error, QStringLiteral("تم بدء جلسة لهذا الحجز بالفعل"));
  EXPECT_FALSE(cubit->state().isSubmitting);
}

// Closing while a request runs turns its answer into false and freezes the state. isSubmitting
// therefore stays true, and a caller must not wait for it to drop after close().
TEST_F(ReservationsCubitTest, AClosedHolderAnswersFalseAndPublishesNothing) {
  auto cubit = newCubit();
  auto pending = cubit->createReservationData(booking(at(18), 60));
  cubit->close();
  EXPECT_FALSE(await(pending));
  EXPECT_TRUE(cubit->state().isSubmitting);  // the last state before it closed
}

}  // namespace
}  // namespace orvanta
