#pragma once

#include "core/database/table.h"

namespace orvanta {

// One pricing plan: by the hour with a minimum charge and a rounding increment, or a fixed price
// per session. Amounts in piastres. `billing_mode` holds a `PricingBillingMode` token; readers
// treat any text but "fixed" as hourly. Retired by `is_active` = 0; rows are never removed, and a
// plan that a resource link or a package references cannot be deleted.
#define ORVANTA_PRICING_PLANS_COLUMNS(X)                                                \
  X(id, QString, "id", .length(36, 36))                                                 \
  X(name, QString, "name", .length(1, 100))                                             \
  X(hourlyRate, int64_t, "hourly_rate", )                                               \
  X(billingMode, QString, "billing_mode", .defaultValue("hourly").length(1, 20))        \
  X(fixedPrice, std::optional<int64_t>, "fixed_price", )                                \
  X(minimumCharge, int64_t, "minimum_charge", .defaultValue(0))                         \
  X(roundingIncrementMinutes, int64_t, "rounding_increment_minutes", .defaultValue(1))  \
  X(appliesToCategory, std::optional<QString>, "applies_to_category", .length(1, 20))   \
  X(activityId, std::optional<QString>, "activity_id",                                  \
    .length(36, 36).constraintText("REFERENCES activities (id) ON DELETE SET NULL"))    \
  X(isActive, bool, "is_active", .defaultValue(true))                                   \
  X(createdAt, DateTime, "created_at", )                                                \
  X(updatedAt, DateTime, "updated_at", )                                                \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                   \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

ORVANTA_DECLARE_TABLE(PricingPlans, PricingPlanModel, PricingPlansCompanion, ORVANTA_PRICING_PLANS_COLUMNS,
                      ORVANTA_COMPANION_COPY_WITH(PricingPlansCompanion, ORVANTA_PRICING_PLANS_COLUMNS)
                      static PricingPlansCompanion insert(QString id, QString name, int64_t hourlyRate,
                                                          DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
