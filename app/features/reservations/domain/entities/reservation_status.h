#pragma once

#include <QString>

namespace orvanta {

// The states of a booking, in this order; `reservations.status` stores the name ("pending",
// "confirmed", "noShow", "cancelled", "completed"). Reading a stored text is
// ReservationMapper::statusFromString.
enum class ReservationStatus { Pending, Confirmed, NoShow, Cancelled, Completed };

[[nodiscard]] QString reservationStatusName(ReservationStatus status);

}  // namespace orvanta
