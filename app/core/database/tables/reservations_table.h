/*
 * Lays out the reservations table as one X-macro column list, which the declaration below and the
 * definition in the source file both expand, so the two cannot drift apart. The four references
 * follow one pattern: the resource and the employee are required and RESTRICT, so neither can be
 * deleted while a booking names it, whereas the customer and the pricing plan are optional and
 * become null when their row goes. Customer name and phone are stored in the booking itself and
 * therefore outlive the customer row.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One booking of a resource, firm or on the waitlist. `deposit_amount` in piastres. `status` holds
// a `ReservationStatus` name; no SQL rule limits it or forbids overlaps (the reservations logic
// checks them). Never deleted.
#define ORVANTA_RESERVATIONS_COLUMNS(X)                                                  \
  X(id, QString, "id", .length(36, 36))                                                  \
  X(resourceId, QString, "resource_id",                                                  \
    .length(36, 36).constraintText("REFERENCES resources (id) ON DELETE RESTRICT"))      \
  X(customerName, QString, "customer_name", .length(1, 200))                             \
  X(customerPhone, QString, "customer_phone", .length(1, 50))                            \
  X(customerId, std::optional<QString>, "customer_id",                                   \
    .length(36, 36).constraintText("REFERENCES customers (id) ON DELETE SET NULL"))      \
  X(pricingPlanId, std::optional<QString>, "pricing_plan_id",                            \
    .length(36, 36).constraintText("REFERENCES pricing_plans (id) ON DELETE SET NULL"))  \
  X(reservationTime, DateTime, "reservation_time", )                                     \
  X(estimatedDurationMinutes, int64_t, "estimated_duration_minutes", )                   \
  X(status, QString, "status", .length(1, 50))                                           \
  X(source, QString, "source", .defaultValue("staff").length(1, 50))                     \
  X(depositAmount, int64_t, "deposit_amount", .defaultValue(0))                          \
  X(depositStatus, QString, "deposit_status", .defaultValue("none").length(1, 50))       \
  X(waitlistRank, std::optional<int64_t>, "waitlist_rank", )                             \
  X(recurrenceRule, std::optional<QString>, "recurrence_rule", )                         \
  X(reminderStatus, QString, "reminder_status", .defaultValue("none").length(1, 50))     \
  X(notes, std::optional<QString>, "notes", )                                            \
  X(employeeId, QString, "employee_id",                                                  \
    .length(36, 36).constraintText("REFERENCES users (id) ON DELETE RESTRICT"))          \
  X(createdAt, DateTime, "created_at", )                                                 \
  X(updatedAt, DateTime, "updated_at", )                                                 \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                    \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

// The insert form covers only what SQL cannot fill in. A booking made with 60 minutes and nothing
// else set gets source "staff", deposit 0 with deposit status "none", reminder status "none", no
// waitlist rank and a false deleted flag. Status has no default, so each caller must choose it.
// Several neighbouring parameters are plain QString, so swapping name and phone, for example,
// still compiles; keep the order in step with the definition.
ORVANTA_DECLARE_TABLE(Reservations, ReservationModel, ReservationsCompanion, ORVANTA_RESERVATIONS_COLUMNS,
                      static ReservationsCompanion insert(QString id, QString resourceId,
                                                          QString customerName, QString customerPhone,
                                                          DateTime reservationTime,
                                                          int64_t estimatedDurationMinutes, QString status,
                                                          QString employeeId, DateTime createdAt,
                                                          DateTime updatedAt);)

}  // namespace orvanta
