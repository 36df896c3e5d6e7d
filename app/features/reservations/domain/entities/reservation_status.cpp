/*
 * Turns booking states into the names used in storage and logs.
 */
#include "features/reservations/domain/entities/reservation_status.h"

namespace orvanta {

QString reservationStatusName(ReservationStatus status) {
  switch (status) {
    case ReservationStatus::Pending:
      return QStringLiteral("pending");
    case ReservationStatus::Confirmed:
      return QStringLiteral("confirmed");
    case ReservationStatus::NoShow:
      return QStringLiteral("noShow");
    case ReservationStatus::Cancelled:
      return QStringLiteral("cancelled");
    case ReservationStatus::Completed:
      return QStringLiteral("completed");
  }
  // Reached only by a value outside the enum. The switch has no default, so compilers can warn
  // when a new state lacks a name.
  return QStringLiteral("pending");
}

QString reservationStatusLogText(ReservationStatus status) {
  return QStringLiteral("ReservationStatus.") + reservationStatusName(status);
}

}  // namespace orvanta
