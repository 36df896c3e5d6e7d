/*
 * Computes a booking's end, its activity and its whole minutes, and prints it for logs and tests.
 */
#include "features/reservations/domain/entities/reservation.h"

namespace orvanta {

namespace {

constexpr int64_t kReservationMicrosPerMinute = 60'000'000;
constexpr int64_t kReservationMicrosPerHour = 3'600'000'000;

}  // namespace

DateTime Reservation::endTime() const { return reservationTime.addMicroseconds(estimatedDuration.count()); }

bool Reservation::isUpcoming(const DateTime& now) const {
  // At 17:00 a booking at 17:30 is upcoming; one at 17:00 or at 18:00 exactly is not.
  return reservationTime > now && reservationTime < now.addMicroseconds(kReservationMicrosPerHour);
}

// Status alone is not enough: a pending booking with a waitlist rank holds no slot.
bool Reservation::isActive() const { return reservationStatusBlocks(status) && !isWaitlisted(); }

bool reservationStatusBlocks(ReservationStatus status) {
  return status == ReservationStatus::Pending || status == ReservationStatus::Confirmed;
}

// Integer division drops the rest, so anything under a minute gives 0.
int64_t wholeMinutes(std::chrono::microseconds duration) { return duration.count() / kReservationMicrosPerMinute; }

void PrintTo(const Reservation& r, std::ostream* os) {
  *os << "Reservation{" << r.id.toStdString() << ", resource " << r.resourceId.toStdString() << ", "
      << r.reservationTime.toDisplayText().toStdString() << " for " << r.estimatedDuration.count() / 1'000'000
      << " s, " << reservationStatusLogText(r.status).toStdString();
  if (r.waitlistRank) *os << ", waitlist " << *r.waitlistRank;
  *os << "}";
}

}  // namespace orvanta
