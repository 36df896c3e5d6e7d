#pragma once

#include "core/database/tables/pricing_plans_table.h"
#include "core/database/tables/resource_pricing_options_table.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The pricing plans a resource offers. The links, the resource's activity, its default plan and
// its rate change together, only through setActivityOptions.
class ResourcePricingOptionsDao {
 public:
  explicit ResourcePricingOptionsDao(AppDatabase& db);

  // No order.
  std::vector<ResourcePricingOptionModel> getForResource(const QString& resourceId);
  // The plans a session or reservation on the resource may use, in link order: linked, active,
  // not deleted and of the resource's activity. Empty when the resource is missing, has no
  // activity, or its activity is missing or archived.
  std::vector<PricingPlanModel> getSelectablePlans(const QString& resourceId);
  // Replaces the resource's activity, links, default plan and rate (the default plan's rate, 0
  // without one) in one transaction. Duplicate plan ids link once. Every refusal is a
  // ValidationException ("VALIDATION_ERROR") raised before anything is written.
  void setActivityOptions(const QString& resourceId, const QString& activityId,
                          const std::vector<QString>& pricingPlanIds,
                          const std::optional<QString>& defaultPricingPlanId);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
