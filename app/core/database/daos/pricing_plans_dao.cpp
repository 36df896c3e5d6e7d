/*
 * Reads and edits pricing plans, leaving deleted ones out of both reads. An update replaces the
 * plan's row and then carries its hourly rate to the resources using it, in one transaction so
 * that both change or neither does.
 */
#include "core/database/daos/pricing_plans_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/error/exceptions.h"

namespace orvanta {

PricingPlansDao& AppDatabase::pricingPlansDao() { return dao<PricingPlansDao>(); }

PricingPlansDao::PricingPlansDao(AppDatabase& db) : db_(db) {}

std::vector<PricingPlanModel> PricingPlansDao::getActivePricingPlans() {
  return db_.pricingPlans().list("WHERE is_active = 1 AND is_deleted = 0");
}

std::optional<PricingPlanModel> PricingPlansDao::getPricingPlanById(const QString& id) {
  return db_.pricingPlans().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

int64_t PricingPlansDao::insertPricingPlan(const PricingPlansCompanion& row) { return db_.pricingPlans().insert(row).value_or(0); }

bool PricingPlansDao::updatePricingPlan(const PricingPlansCompanion& row) {
  dao::requireInsertable(row);
  return db_.transaction([&] {
    const QString& id = row.id.value();
    const std::optional<PricingPlanModel> stored = getPricingPlanById(id);
    if (stored && row.activityId.present() && row.activityId.value() != stored->activityId) {
      // One linked option is enough to refuse the change, and the throw comes before this method
      // has written anything.
      if (db_.selectOne("SELECT 1 FROM resource_pricing_options WHERE pricing_plan_id = ? LIMIT 1", {id})) {
        throw ValidationException(QStringLiteral("لا يمكن تغيير نشاط خيار تسعير مرتبط بمورد"));
      }
    }
    PricingPlansCompanion replacement = row;
    // An absent activityId takes the stored plan's value, so leaving it out doesn't count as
    // clearing it.
    if (!row.activityId.present()) replacement.activityId = stored ? stored->activityId : std::nullopt;
    if (!db_.pricingPlans().replace(replacement)) return false;

    // Resources hold their own copy of the rate. With a new rate of 5000, a resource at 4000 is
    // rewritten and its synced_at cleared, while one already at 5000 keeps its timestamps.
    db_.execute(
        "UPDATE resources SET hourly_rate = ?, updated_at = ?, synced_at = NULL "
        "WHERE pricing_plan_id = ? AND is_deleted = 0 AND hourly_rate <> ?",
        {row.hourlyRate.value(), DateTime::now(), id, row.hourlyRate.value()});
    return true;
  });
}

int PricingPlansDao::softDeletePricingPlan(const QString& id) {
  return db_.pricingPlans().deactivate("WHERE id = ?", {id});
}

}  // namespace orvanta
