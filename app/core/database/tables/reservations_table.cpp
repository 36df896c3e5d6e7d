/*
 * Defines the reservations table from its column list, gives AppDatabase a typed handle to it and
 * builds the companion for a new booking.
 */
#include "core/database/tables/reservations_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Reservations, "reservations", ORVANTA_RESERVATIONS_COLUMNS, )

TableHandle<Reservations> AppDatabase::reservations() { return table<Reservations>(); }

// Takes the ten columns without a default or null. Customer id, pricing plan, deposit and waitlist
// rank are not among them, so a booking that has any of these sets them on the returned companion
// before the write.
ReservationsCompanion ReservationsCompanion::insert(QString id, QString resourceId, QString customerName,
                                                    QString customerPhone, DateTime reservationTime,
                                                    int64_t estimatedDurationMinutes, QString status,
                                                    QString employeeId, DateTime createdAt,
                                                    DateTime updatedAt) {
  ReservationsCompanion c;
  c.id = std::move(id);
  c.resourceId = std::move(resourceId);
  c.customerName = std::move(customerName);
  c.customerPhone = std::move(customerPhone);
  c.reservationTime = reservationTime;
  c.estimatedDurationMinutes = estimatedDurationMinutes;
  c.status = std::move(status);
  c.employeeId = std::move(employeeId);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
