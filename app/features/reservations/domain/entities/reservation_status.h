#pragma once

#include <QString>

namespace orvanta {

// The states of a booking, in this order; `reservations.status` stores the name ("pending",
// "confirmed", "noShow", "cancelled", "completed"). Reading a stored text is
// ReservationMapper::statusFromString.
enum class ReservationStatus { Pending, Confirmed, NoShow, Cancelled, Completed };

[[nodiscard]] QString reservationStatusName(ReservationStatus status);
// The form written to logs: "ReservationStatus." and the name.
[[nodiscard]] QString reservationStatusLogText(ReservationStatus status);

}  // namespace orvanta
