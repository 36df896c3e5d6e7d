/*
 * Checks the conversion between stored reservation rows and the domain Reservation, and then the
 * rules computed from a reservation and by the waitlist service. Status text is tested in both
 * directions, a filled row is mapped and its derived end time read back, and the time-window
 * checks take the current time as an argument. No test opens a database or shares state with
 * another, so their order does not matter.
 */
#include "features/reservations/data/models/reservation_mapper.h"

#include "features/reservations/domain/services/advanced_reservation_service.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvanta {
namespace {

TEST(ReservationMapper, ReadsTheStoredNamesAndTheOlderNoShowSpelling) {
  const std::pair<const char*, ReservationStatus> names[] = {{"pending", ReservationStatus::Pending},
                                                             {"confirmed", ReservationStatus::Confirmed},
                                                             {"noShow", ReservationStatus::NoShow},
                                                             {"cancelled", ReservationStatus::Cancelled},
                                                             {"completed", ReservationStatus::Completed}};
  for (const auto& [name, status] : names) {
    EXPECT_EQ(reservationStatusName(status), name);
    EXPECT_EQ(reservationStatusLogText(status), QStringLiteral("ReservationStatus.") + QString::fromLatin1(name));
    EXPECT_EQ(ReservationMapper::statusFromString(QString::fromLatin1(name)), status) << name;
  }
  // This spelling is accepted on reading only. The table above fixes the written name as noShow,
  // so a row read as no_show changes its text once its status is written again.
  EXPECT_EQ(ReservationMapper::statusFromString("no_show"), ReservationStatus::NoShow);
}

TEST(ReservationMapper, RefusesAnyOtherTextNamingIt) {
  // Matching is exact, including case, and an empty text is an error rather than a default status.
  for (const char* text : {"NoShow", "Pending", "done", ""}) {
    try {
      (void)ReservationMapper::statusFromString(QString::fromLatin1(text));
      // Without this line a call that fails to throw would let the test pass unnoticed.
      ADD_FAILURE() << "accepted " << text;
    } catch (const std::invalid_argument& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid reservation status: ") + text);
    }
  }
}

}  // namespace
}  // namespace orvanta

namespace orvanta {
namespace {

TEST(ReservationMapper, CopiesARowAndReadsItsMinutesAsADuration) {
  const DateTime start = DateTime::local(2026, 3, 14, 18);
  ReservationModel row;
  row.id = QStringLiteral("r1");
  row.resourceId = QStringLiteral("res");
  row.customerName = QStringLiteral("ليلى");
  row.customerPhone = QStringLiteral("0100");
  row.reservationTime = start;
  row.estimatedDurationMinutes = 90;
  row.status = QStringLiteral("no_show");
  row.source = QStringLiteral("phone");
  row.depositStatus = QStringLiteral("paid");
  row.reminderStatus = QStringLiteral("sent");
  row.waitlistRank = 2;
  const Reservation r = ReservationMapper::fromModel(row);
  EXPECT_EQ(r.estimatedDuration, std::chrono::seconds(5400));
  // The end is derived, not stored: 18:00 plus 90 minutes gives 19:30.
  EXPECT_EQ(r.endTime(), start.addSeconds(5400));
  EXPECT_EQ(r.status, ReservationStatus::NoShow);
  EXPECT_EQ(r.source, "phone");
  EXPECT_EQ(r.reminderStatus, "sent");
  EXPECT_EQ(r.waitlistRank, 2);

  Reservation synced = r;
  synced.syncedAt = start;
  // Equality includes syncedAt, so two otherwise identical reservations differ once one has been
  // synced.
  EXPECT_NE(synced, r);
  // 5370 seconds are 89.5 minutes, and the half is dropped rather than rounded up.
  EXPECT_EQ(wholeMinutes(std::chrono::seconds(89 * 60 + 30)), 89);
}

TEST(Reservation, IsUpcomingWithinTheNextHourAndActiveOnlyOffTheWaitlist) {
  const DateTime now = DateTime::local(2026, 3, 14, 18);
  Reservation r;
  // Both ends of the hour are excluded. A booking starting exactly now is neither upcoming nor
  // past, and one starting in 3600 seconds is not upcoming yet.
  const std::pair<int64_t, bool> upcoming[] = {{0, false}, {1, true}, {3599, true}, {3600, false}, {-60, false}};
  for (const auto& [seconds, expected] : upcoming) {
    r.reservationTime = now.addSeconds(seconds);
    EXPECT_EQ(r.isUpcoming(now), expected) << seconds;
    EXPECT_EQ(r.isPast(now), seconds < 0) << seconds;
  }
  r.status = ReservationStatus::Confirmed;
  // The rank alone makes a confirmed booking inactive.
  r.waitlistRank = 2;
  EXPECT_FALSE(r.isActive());
  r.status = ReservationStatus::Pending;
  r.waitlistRank.reset();
  EXPECT_TRUE(r.isActive());
  r.status = ReservationStatus::Completed;
  EXPECT_FALSE(r.isActive());
}

TEST(AdvancedReservationService, RanksAfterTheHighestAndStepsWeeksByTheCalendar) {
  const AdvancedReservationService service;
  EXPECT_EQ(service.nextWaitlistRank({}), 1);
  EXPECT_EQ(service.nextWaitlistRank({std::nullopt}), 1);
  // Missing ranks are skipped and the gap at 2 is not filled: the highest is 3, so the next is 4.
  EXPECT_EQ(service.nextWaitlistRank({1, std::nullopt, 3}), 4);
  const DateTime start = DateTime::local(2026, 3, 16, 18);
  // The count includes the start itself, giving 16, 23 and 30 March.
  EXPECT_EQ(service.weeklyOccurrences(start, 3), (std::vector<DateTime>{start, start.addDays(7), start.addDays(14)}));
  EXPECT_TRUE(service.weeklyOccurrences(start, 0).empty());
}

}  // namespace
}  // namespace orvanta
