/*
 * Copies a stored reservation row into the domain entity field by field, converting only the
 * duration and the status; the status conversion can throw, in which case no entity is returned
 * for that row.
 */
#include "features/reservations/data/models/reservation_mapper.h"

#include <stdexcept>

namespace orvanta {

Reservation ReservationMapper::fromModel(const ReservationModel& row) {
  Reservation r;
  r.id = row.id;
  r.resourceId = row.resourceId;
  r.customerName = row.customerName;
  r.customerPhone = row.customerPhone;
  r.customerId = row.customerId;
  r.pricingPlanId = row.pricingPlanId;
  r.reservationTime = row.reservationTime;
  r.estimatedDuration = std::chrono::minutes(row.estimatedDurationMinutes);
  r.status = statusFromString(row.status);
  r.notes = row.notes;
  r.source = row.source;
  r.depositAmount = row.depositAmount;
  r.depositStatus = row.depositStatus;
  r.waitlistRank = row.waitlistRank;
  r.recurrenceRule = row.recurrenceRule;
  r.reminderStatus = row.reminderStatus;
  r.employeeId = row.employeeId;
  r.createdAt = row.createdAt;
  r.updatedAt = row.updatedAt;
  r.syncedAt = row.syncedAt;
  r.isDeleted = row.isDeleted;
  return r;
}

ReservationStatus ReservationMapper::statusFromString(const QString& text) {
  // The names come from reservationStatusName, so their spelling is not repeated here. The list is
  // written by hand, though: a status added to the enum must be added here too, or rows holding
  // its name will throw.
  for (const ReservationStatus status : {ReservationStatus::Pending, ReservationStatus::Confirmed,
                                         ReservationStatus::NoShow, ReservationStatus::Cancelled,
                                         ReservationStatus::Completed}) {
    if (text == reservationStatusName(status)) return status;
  }
  if (text == QLatin1String("no_show")) return ReservationStatus::NoShow;
  throw std::invalid_argument(("Invalid reservation status: " + text).toStdString());
}

}  // namespace orvanta
