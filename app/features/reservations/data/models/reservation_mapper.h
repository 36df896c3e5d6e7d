#pragma once

#include "core/database/tables/reservations_table.h"
#include "features/reservations/domain/entities/reservation.h"
#include "features/reservations/domain/entities/reservation_status.h"

#include <QString>

namespace orvanta {

// Turns stored reservation rows and texts into domain values. Nothing maps back: the repository
// writes rows from the values of its operations.
class ReservationMapper {
 public:
  // The row as a Reservation: the duration is the stored minutes, the status read by
  // statusFromString (so an unknown status throws), the other texts copied unchecked.
  [[nodiscard]] static Reservation fromModel(const ReservationModel& row);

  // The status whose name equals `text` exactly, with the older "no_show" taken as noShow.
  // Any other text throws std::invalid_argument "Invalid reservation status: <text>": a booking
  // in an unknown state is not guessed at.
  [[nodiscard]] static ReservationStatus statusFromString(const QString& text);
};

}  // namespace orvanta
