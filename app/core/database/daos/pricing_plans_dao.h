#pragma once

#include "core/database/tables/pricing_plans_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Pricing plans (shown to users as pricing options). A plan is retired by clearing is_active,
// never by is_deleted, so sessions and resources that name it still read it by id.
//
// A plan linked to a resource keeps its activity. A plan's hourly rate is copied onto the
// resources whose default plan it is, in the same transaction as the plan's update, so that
// their stored rate keeps matching it (ResourcesDao refuses later updates of resources whose
// rate does not).
class PricingPlansDao {
 public:
  explicit PricingPlansDao(AppDatabase& db);

  // Active and not deleted; no order.
  std::vector<PricingPlanModel> getActivePricingPlans();
  // Not deleted, active or not.
  std::optional<PricingPlanModel> getPricingPlanById(const QString& id);
  int64_t insertPricingPlan(const PricingPlansCompanion& row);
  // The checked Replace of a whole row; a row without activity_id keeps the stored activity.
  bool updatePricingPlan(const PricingPlansCompanion& row);
  // is_active = 0; is_deleted is left as it is.
  int softDeletePricingPlan(const QString& id);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
