/*
 * Reads and writes reservations and answers whether a requested interval collides with a booking.
 * The conflict check works in two steps: SQL picks candidates with a loose bound, then exact
 * microsecond arithmetic decides. Durations are checked for overflow both when written and when an
 * end time is computed, through the same helper, so a row written here has a length that can be
 * calculated with.
 */
#include "core/database/daos/reservations_dao.h"

#include "core/database/app_database.h"
#include "core/database/instant_range.h"
#include "core/database/daos/dao_support.h"
#include "core/error/exceptions.h"

#include <limits>

namespace orvanta {

namespace {

constexpr int64_t kMicrosecondsPerMinute = 60'000'000;

[[noreturn]] void refuseDuration() {
  throw ValidationException(QStringLiteral("مدة الحجز أطول من أن تُحسب"), QStringLiteral("RESERVATION_DURATION_INVALID"));
}

// A duration whose microseconds do not fit in 64 bits is refused, never wrapped.
void requireDurationFits(int64_t minutes) {
  // The division rounds down to 153,722,867,280 minutes, the largest count whose product still
  // fits; the same bound, negated, serves negative durations.
  constexpr int64_t kLimit = std::numeric_limits<int64_t>::max() / kMicrosecondsPerMinute;
  if (minutes > kLimit || minutes < -kLimit) refuseDuration();
}

DateTime reservationEnd(const DateTime& start, int64_t minutes) {
  // This must come first: it keeps the 64-bit product in the return line from overflowing.
  requireDurationFits(minutes);
  // Start and length can each fit in 64 bits while their sum does not, so the sum is tested in 128
  // bits before the real addition.
  const __int128 end = static_cast<__int128>(start.microsecondsSinceEpoch()) + static_cast<__int128>(minutes) * kMicrosecondsPerMinute;
  if (end > std::numeric_limits<int64_t>::max() || end < std::numeric_limits<int64_t>::min()) refuseDuration();
  return start.addMicroseconds(minutes * kMicrosecondsPerMinute);
}

}  // namespace

ReservationsDao& AppDatabase::reservationsDao() { return dao<ReservationsDao>(); }

ReservationsDao::ReservationsDao(AppDatabase& db) : db_(db) {}

std::vector<ReservationModel> ReservationsDao::getReservations(const DateTime& from, const DateTime& to) {
  const SqlCondition window = instantBetween("reservation_time", from, to);
  return db_.reservations().list(
      "WHERE is_deleted = 0 AND " + window.sql + " ORDER BY julianday(reservation_time) ASC", window.args);
}

std::optional<ReservationModel> ReservationsDao::getReservationById(const QString& id) {
  return db_.reservations().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

int64_t ReservationsDao::insertReservation(const ReservationsCompanion& row) {
  // Refused at the write, because a stored duration that cannot be computed would make
  // checkReservationConflict throw whenever that row is a candidate.
  if (row.estimatedDurationMinutes.present()) requireDurationFits(row.estimatedDurationMinutes.value());
  return db_.reservations().insert(row).value_or(0);
}

bool ReservationsDao::updateReservation(const ReservationsCompanion& row) {
  const QString& id = dao::requireId(row);
  // A row without a duration leaves the stored one in place, so there is nothing to check.
  if (row.estimatedDurationMinutes.present()) requireDurationFits(row.estimatedDurationMinutes.value());
  return db_.reservations().write(row, "WHERE id = ?", {id}) > 0;
}

bool ReservationsDao::checkReservationConflict(const DateTime& requestedStart, const DateTime& requestedEnd,
                                               const QString& resourceId,
                                               const std::optional<QString>& excludeReservationId) {
  // Compared as instants (julianday), not as text: stored times carry the zone offset in force
  // when they were written, and two offsets do not sort as text. The SQL bounds only narrow the
  // candidates (a minute of slack against julianday's rounding); the exact overlap is tested below.
  std::string clause =
      "WHERE resource_id = ? AND status IN ('pending', 'confirmed') AND waitlist_rank IS NULL "
      "AND is_deleted = 0 AND julianday(reservation_time) <= julianday(?) "
      "AND julianday(reservation_time) + (estimated_duration_minutes + 1) / 1440.0 >= julianday(?)";
  // The end is bound before the start, following the placeholders: a candidate begins by the
  // requested end and finishes, with the slack, no earlier than the requested start. The optional
  // id comes last, as its clause does.
  SqlArgs args{resourceId, requestedEnd, requestedStart};
  if (excludeReservationId) {
    clause += " AND id <> ?";
    args.emplace_back(*excludeReservationId);
  }
  for (const ReservationModel& r : db_.reservations().list(clause, args)) {
    const DateTime start = r.reservationTime;
    const DateTime end = reservationEnd(start, r.estimatedDurationMinutes);
    // Both comparisons are strict. A booking at 10:00 for 60 minutes passes the SQL bound for a
    // request from 11:00, since 11:01 is not before 11:00, but its exact end of 11:00 is not after
    // the start, so it does not conflict.
    if (start < requestedEnd && end > requestedStart) return true;
  }
  return false;
}

std::vector<ReservationModel> ReservationsDao::getWaitlistedReservations(const QString& resourceId) {
  return db_.reservations().list(
      "WHERE resource_id = ? AND is_deleted = 0 AND waitlist_rank IS NOT NULL "
      "AND status IN ('pending', 'confirmed') ORDER BY waitlist_rank ASC",
      {resourceId});
}

}  // namespace orvanta
