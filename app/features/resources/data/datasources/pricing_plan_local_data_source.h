#pragma once

#include "core/database/tables/pricing_plans_table.h"
#include "core/security/permission.h"

#include <QString>

#include <vector>

namespace orvanta {

class AppDatabase;

// The pricing option rows. Worker only; engine errors come out as DatabaseException. Missing
// or deleted options are NotFoundException "خطة التعرفة غير موجودة".
class PricingPlanLocalDataSource {
 public:
  explicit PricingPlanLocalDataSource(AppDatabase& db) : db_(db) {}

  // Not deleted (and active with `activeOnly`), in table order.
  std::vector<PricingPlanModel> getPlans(bool activeOnly);
  PricingPlanModel getPlanById(const QString& id);
  PricingPlanModel insert(const PricingPlansCompanion& row);
  // Through the option write guard, which also carries a changed rate to the resources whose
  // default the option is.
  PricingPlanModel update(const PricingPlansCompanion& row);
  // Deactivates; is_deleted stays.
  void softDelete(const QString& id);
  // An active, not deleted account with role "admin" that holds `right` by its own overrides too.
  bool isAdmin(const QString& userId, Permission right);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
