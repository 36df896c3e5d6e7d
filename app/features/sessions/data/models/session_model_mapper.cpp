/*
 * Turns a stored session row into the domain entity by plain field copies, except that the two
 * second counts become chrono durations and the status token becomes an enum value.
 */
#include "features/sessions/data/models/session_model_mapper.h"

namespace orvanta {

// The copy is written out by hand, so a field added to both types stays at the entity's default
// until it gets a line here.
Session SessionModelMapper::toEntity(const SessionModel& row) {
  Session s;
  s.id = row.id;
  s.resourceId = row.resourceId;
  s.customerName = row.customerName;
  s.startTime = row.startTime;
  s.endTime = row.endTime;
  // A stored 90 becomes a duration of 90 seconds; the accumulated time below is converted the same
  // way.
  s.pausedDuration = std::chrono::seconds(row.pausedDurationSeconds);
  s.totalCost = row.totalCost;
  s.pricingPlanId = row.pricingPlanId;
  s.pricingOptionName = row.pricingOptionName;
  s.activityName = row.activityName;
  s.billingMode = row.billingMode;
  s.fixedPrice = row.fixedPrice;
  s.lockedHourlyRate = row.lockedHourlyRate;
  s.lockedMinimumCharge = row.lockedMinimumCharge;
  s.lockedRoundingMinutes = row.lockedRoundingMinutes;
  s.accumulatedTime = std::chrono::seconds(row.accumulatedSeconds);
  s.lastObservedAt = row.lastObservedAt;
  s.isSuspicious = row.isSuspicious;
  s.customerId = row.customerId;
  s.reservationId = row.reservationId;
  s.status = sessionStatusFromName(row.status);
  s.employeeId = row.employeeId;
  s.startTrigger = row.startTrigger;
  s.endTrigger = row.endTrigger;
  s.createdAt = row.createdAt;
  s.updatedAt = row.updatedAt;
  s.syncedAt = row.syncedAt;
  s.isDeleted = row.isDeleted;
  s.voidedBy = row.voidedBy;
  s.voidReason = row.voidReason;
  s.voidedAt = row.voidedAt;
  return s;
}

}  // namespace orvanta
