/*
 * Reads the plans a resource offers and replaces them together with the resource's activity,
 * default plan and rate. The replacement checks everything first and writes afterwards, all in one
 * transaction, so a reader sees either the old set or the new one. Reading filters again, because
 * a plan or an activity can be retired while its links stay.
 */
#include "core/database/daos/resource_pricing_options_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/activities_dao.h"
#include "core/database/daos/pricing_plans_dao.h"
#include "core/database/daos/resources_dao.h"
#include "core/error/exceptions.h"

#include <algorithm>

namespace orvanta {

ResourcePricingOptionsDao& AppDatabase::resourcePricingOptionsDao() { return dao<ResourcePricingOptionsDao>(); }

ResourcePricingOptionsDao::ResourcePricingOptionsDao(AppDatabase& db) : db_(db) {}

std::vector<ResourcePricingOptionModel> ResourcePricingOptionsDao::getForResource(const QString& resourceId) {
  return db_.resourcePricingOptions().list("WHERE resource_id = ?", {resourceId});
}

std::vector<PricingPlanModel> ResourcePricingOptionsDao::getSelectablePlans(const QString& resourceId) {
  // A deleted resource is not found here, so it offers no plans even if its links remain.
  const auto resource = db_.resourcesDao().getResourceById(resourceId);
  if (!resource || !resource->activityId) return {};
  const auto activity = db_.activitiesDao().getById(*resource->activityId);
  if (!activity || activity->isArchived) return {};

  std::vector<PricingPlanModel> plans;
  for (const auto& link : getForResource(resourceId)) {
    auto plan = db_.pricingPlansDao().getPricingPlanById(link.pricingPlanId);
    // Links are not removed when a plan is retired, so each one is tested against the plan's
    // present state.
    if (!plan || !plan->isActive || plan->activityId != resource->activityId) continue;
    plans.push_back(std::move(*plan));
  }
  return plans;
}

void ResourcePricingOptionsDao::setActivityOptions(const QString& resourceId, const QString& activityId,
                                                   const std::vector<QString>& pricingPlanIds,
                                                   const std::optional<QString>& defaultPricingPlanId) {
  db_.transaction([&] {
    if (!db_.resourcesDao().getResourceById(resourceId)) throw ValidationException(QStringLiteral("المورد غير موجود"));
    const auto activity = db_.activitiesDao().getById(activityId);
    if (!activity || activity->isArchived) throw ValidationException(QStringLiteral("اختر نشاطًا نشطًا للمورد"));

    // Keeps the first occurrence of each id, so A, B, A becomes A, B and the order given survives.
    std::vector<QString> planIds;
    for (const QString& id : pricingPlanIds) {
      if (std::find(planIds.begin(), planIds.end(), id) == planIds.end()) planIds.push_back(id);
    }
    if (planIds.empty()) throw ValidationException(QStringLiteral("اختر خيار تسعير واحدًا على الأقل"));
    if (defaultPricingPlanId &&
        std::find(planIds.begin(), planIds.end(), *defaultPricingPlanId) == planIds.end()) {
      throw ValidationException(QStringLiteral("الخيار الافتراضي يجب أن يكون ضمن الخيارات الصالحة"));
    }

    // With plans at 5000 and 8000 and the second as default, the rate becomes 8000; without a
    // default it stays 0, the value ResourcesDao::updateResource later expects.
    int64_t rate = 0;
    for (const QString& id : planIds) {
      const auto plan = db_.pricingPlansDao().getPricingPlanById(id);
      if (!plan || !plan->isActive || plan->activityId != activityId) {
        throw ValidationException(QStringLiteral("خيار التسعير غير نشط أو لا يطابق نشاط المورد"));
      }
      if (defaultPricingPlanId && id == *defaultPricingPlanId) rate = plan->hourlyRate;
    }

    // The old links go first, so a plan that stays in the new set is not linked twice.
    db_.resourcePricingOptions().deleteWhere("WHERE resource_id = ?", {resourceId});
    ResourcesCompanion change;
    change.hourlyRate = rate;
    // Written even when there is no default, which clears the previous one.
    change.pricingPlanId = defaultPricingPlanId;
    change.activityId = std::optional<QString>(activityId);
    change.updatedAt = DateTime::now();
    change.syncedAt = std::optional<DateTime>();
    // Written to the table directly, since ResourcesDao::updateResource refuses a change of
    // activity.
    db_.resources().write(change, "WHERE id = ?", {resourceId});
    std::vector<ResourcePricingOptionsCompanion> links;
    links.reserve(planIds.size());
    for (const QString& id : planIds) links.push_back(ResourcePricingOptionsCompanion::insert(resourceId, id));
    db_.resourcePricingOptions().batchInsert(links);
  });
}

}  // namespace orvanta
