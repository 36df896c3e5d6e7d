/*
 * Lays out the sessions table as one X-macro column list, expanded by the declaration below and by
 * the definition in the source file. The pricing terms are kept as values in the row (locked rate,
 * minimum charge, rounding, option name, billing mode, fixed price), so they stay readable after
 * the pricing plan is deleted and pricing_plan_id has become null. The resource is the one
 * RESTRICT reference; the other six are SET NULL and therefore have to be optional columns. Making
 * one of those required would turn the delete of its parent row into a constraint error.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One timed play session on one resource, with the pricing snapshot taken at its start. Amounts in
// piastres, times counted in whole seconds. `status` holds a `SessionStatus` name. Two partial
// unique indexes, issued as raw SQL by createFreshSchema (not declared indexes), keep at most one
// "active" row per resource and one row per reservation; a violation is SQLite's unique-constraint
// error 2067. No operation deletes a row; a resource with sessions cannot be deleted. `customer_id`
// and `membership_id` refer to the customers and customer memberships tables.
#define ORVANTA_SESSIONS_COLUMNS(X)                                                             \
  X(id, QString, "id", .length(36, 36))                                                         \
  X(resourceId, QString, "resource_id",                                                         \
    .length(36, 36).constraintText("REFERENCES resources (id) ON DELETE RESTRICT"))             \
  X(customerName, QString, "customer_name", .length(1, 200))                                    \
  X(customerId, std::optional<QString>, "customer_id",                                          \
    .length(36, 36).constraintText("REFERENCES customers (id) ON DELETE SET NULL"))             \
  X(startTime, DateTime, "start_time", )                                                        \
  X(endTime, std::optional<DateTime>, "end_time", )                                             \
  X(pausedDurationSeconds, int64_t, "paused_duration_seconds", .defaultValue(0))                \
  X(totalCost, int64_t, "total_cost", .defaultValue(0))                                         \
  X(lockedHourlyRate, int64_t, "locked_hourly_rate", .defaultValue(0))                          \
  X(lockedMinimumCharge, int64_t, "locked_minimum_charge", .defaultValue(0))                    \
  X(lockedRoundingMinutes, int64_t, "locked_rounding_minutes", .defaultValue(1))                \
  X(pricingPlanId, std::optional<QString>, "pricing_plan_id",                                   \
    .length(36, 36).constraintText("REFERENCES pricing_plans (id) ON DELETE SET NULL"))         \
  X(pricingOptionName, std::optional<QString>, "pricing_option_name", )                         \
  X(billingMode, std::optional<QString>, "billing_mode", )                                      \
  X(fixedPrice, std::optional<int64_t>, "fixed_price", )                                        \
  X(activityName, std::optional<QString>, "activity_name", )                                    \
  X(reservationId, std::optional<QString>, "reservation_id",                                    \
    .length(36, 36).constraintText("REFERENCES reservations (id) ON DELETE SET NULL"))          \
  X(loyaltyDiscount, int64_t, "loyalty_discount", .defaultValue(0))                             \
  X(memberDiscountPercent, std::optional<int64_t>, "member_discount_percent", )                 \
  X(membershipId, std::optional<QString>, "membership_id",                                      \
    .length(36, 36).constraintText("REFERENCES customer_memberships (id) ON DELETE SET NULL"))  \
  X(accumulatedSeconds, int64_t, "accumulated_seconds", .defaultValue(0))                       \
  X(lastObservedAt, std::optional<DateTime>, "last_observed_at", )                              \
  X(status, QString, "status", .length(1, 50))                                                  \
  X(employeeId, std::optional<QString>, "employee_id",                                          \
    .length(36, 36).constraintText("REFERENCES users (id) ON DELETE SET NULL"))                 \
  X(voidedBy, std::optional<QString>, "voided_by",                                              \
    .length(36, 36).constraintText("REFERENCES users (id) ON DELETE SET NULL"))                 \
  X(voidReason, std::optional<QString>, "void_reason", )                                        \
  X(voidedAt, std::optional<DateTime>, "voided_at", )                                           \
  X(startTrigger, QString, "start_trigger", .defaultValue("manual"))                            \
  X(endTrigger, QString, "end_trigger", .defaultValue("manual"))                                \
  X(createdAt, DateTime, "created_at", )                                                        \
  X(updatedAt, DateTime, "updated_at", )                                                        \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                           \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))                                        \
  X(isSuspicious, bool, "is_suspicious", .defaultValue(false))

// The insert form takes the seven columns that have neither a default nor null. The rest starts
// neutral: counters, cost and loyalty discount at 0, rounding at 1 minute, both triggers "manual",
// both flags false. Null and 0 differ here: a null fixed price means none was recorded, while 0 is
// a recorded price. Order matters when one session replaces another on a resource: the old row
// must leave "active" before the new one is inserted as "active", or the unique index refuses the
// insert. Sessions without a reservation do not collide, since SQLite treats nulls in a unique
// index as distinct.
ORVANTA_DECLARE_TABLE(Sessions, SessionModel, SessionsCompanion, ORVANTA_SESSIONS_COLUMNS,
                      static SessionsCompanion insert(QString id, QString resourceId, QString customerName,
                                                      DateTime startTime, QString status,
                                                      DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
