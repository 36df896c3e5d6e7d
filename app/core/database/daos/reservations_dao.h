#pragma once

#include "core/database/tables/reservations_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Reservations of resources. A booking blocks its resource from reservation_time for
// estimated_duration_minutes while it is "pending" or "confirmed"; waitlisted requests (those
// with a waitlist_rank) never block. The conflict test is a read: the caller runs it and its
// write in one transaction.
class ReservationsDao {
 public:
  explicit ReservationsDao(AppDatabase& db);

  // Not deleted, reservation_time from `from` to `to` (both included), every status, earliest
  // first.
  std::vector<ReservationModel> getReservations(const DateTime& from, const DateTime& to);
  std::optional<ReservationModel> getReservationById(const QString& id);
  int64_t insertReservation(const ReservationsCompanion& row);
  // Writes the carried columns into the reservation with the row's id, which the row must carry.
  bool updateReservation(const ReservationsCompanion& row);
  // Whether a blocking reservation of the resource overlaps [start, end). Intervals that only
  // touch do not overlap. `excludeReservationId` is the reservation being moved.
  bool checkReservationConflict(const DateTime& requestedStart, const DateTime& requestedEnd,
                                const QString& resourceId,
                                const std::optional<QString>& excludeReservationId = std::nullopt);
  // The resource's open waitlist ("pending" or "confirmed" with a rank), by rank.
  std::vector<ReservationModel> getWaitlistedReservations(const QString& resourceId);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
