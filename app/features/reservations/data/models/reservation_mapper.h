#pragma once

#include "features/reservations/domain/entities/reservation_status.h"

#include <QString>

namespace orvanta {

// Turns stored reservation texts into domain values.
class ReservationMapper {
 public:
  // The status whose name equals `text` exactly, with the older "no_show" taken as noShow.
  // Any other text throws std::invalid_argument "Invalid reservation status: <text>": a booking
  // in an unknown state is not guessed at.
  [[nodiscard]] static ReservationStatus statusFromString(const QString& text);
};

}  // namespace orvanta
