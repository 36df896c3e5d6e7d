#pragma once

#include "core/error/result.h"
#include "features/resources/domain/entities/pricing_plan.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

struct CreatePricingPlanParams {
  QString name;
  int64_t hourlyRate = 0;
  QString actorUserId;
  PricingBillingMode billingMode = PricingBillingMode::Hourly;
  std::optional<int64_t> fixedPrice = std::nullopt;
  int64_t minimumCharge = 0;
  int64_t roundingIncrementMinutes = 1;
  std::optional<QString> activityId = std::nullopt;
  std::optional<ResourceCategory> appliesToCategory = std::nullopt;  // not stored: nothing reads it
};

// An absent field keeps the stored value.
struct UpdatePricingPlanParams {
  QString id;
  QString actorUserId;
  std::optional<QString> name = std::nullopt;
  std::optional<int64_t> hourlyRate = std::nullopt;
  std::optional<int64_t> minimumCharge = std::nullopt;
  std::optional<int64_t> roundingIncrementMinutes = std::nullopt;
  std::optional<bool> isActive = std::nullopt;
  std::optional<QString> activityId = std::nullopt;
  std::optional<PricingBillingMode> billingMode = std::nullopt;
  std::optional<int64_t> fixedPrice = std::nullopt;
};

// Pricing options; every write needs an active administrator.
class PricingPlanRepository {
 public:
  virtual ~PricingPlanRepository() = default;

  virtual Future<std::vector<PricingPlan>> getPlans(bool activeOnly) = 0;
  virtual Future<PricingPlan> createPlan(const CreatePricingPlanParams& params) = 0;
  virtual Future<PricingPlan> updatePlan(const UpdatePricingPlanParams& params) = 0;
  // Deactivates the option; it stays readable and listed among all options.
  virtual Future<void> deletePlan(const QString& id, const QString& actorUserId) = 0;
};

}  // namespace orvanta
