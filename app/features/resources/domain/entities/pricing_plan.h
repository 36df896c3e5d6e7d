#pragma once

#include "core/utils/date_time.h"
#include "features/resources/domain/entities/pricing_billing_mode.h"
#include "features/resources/domain/entities/resource_type.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// A pricing option: by the hour (rate, minimum charge, rounding step) or a fixed price per
// session. Amounts in piastres. Options belong to an activity; inactive ones are offered nowhere.
struct PricingPlan {
  QString id;
  QString name;
  int64_t hourlyRate = 0;
  PricingBillingMode billingMode = PricingBillingMode::Hourly;
  std::optional<int64_t> fixedPrice;
  int64_t minimumCharge = 0;
  int64_t roundingIncrementMinutes = 1;
  std::optional<ResourceCategory> appliesToCategory;
  bool isActive = true;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<QString> activityId;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;

  friend bool operator==(const PricingPlan&, const PricingPlan&) = default;
};

}  // namespace orvanta
