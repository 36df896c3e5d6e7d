#include "features/reservations/data/models/reservation_mapper.h"

#include <stdexcept>

namespace orvanta {

ReservationStatus ReservationMapper::statusFromString(const QString& text) {
  for (const ReservationStatus status : {ReservationStatus::Pending, ReservationStatus::Confirmed,
                                         ReservationStatus::NoShow, ReservationStatus::Cancelled,
                                         ReservationStatus::Completed}) {
    if (text == reservationStatusName(status)) return status;
  }
  if (text == QLatin1String("no_show")) return ReservationStatus::NoShow;
  throw std::invalid_argument(("Invalid reservation status: " + text).toStdString());
}

}  // namespace orvanta
