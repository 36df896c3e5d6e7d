/*
 * Reads and writes resources and guards the agreement between a resource and its linked plans. An
 * update first works out the values the row would end with, taking stored ones for fields it
 * leaves out, then tests them against the links, and only then replaces the row. The stored row,
 * the links and the plans are read in the same transaction as the write, so the checks hold for
 * what is saved.
 */
#include "core/database/daos/resources_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/error/exceptions.h"
#include "core/utils/name_order.h"

namespace orvanta {

ResourcesDao& AppDatabase::resourcesDao() { return dao<ResourcesDao>(); }

ResourcesDao::ResourcesDao(AppDatabase& db) : db_(db) {}

std::vector<ResourceModel> ResourcesDao::getAllResources() {
  // Without an order the engine answers in the order of the partial index on folded names, the
  // names as text ("جهاز 10" before "جهاز 2").
  std::vector<ResourceModel> rows = db_.resources().list("WHERE is_deleted = 0");
  sortByNaturalName(rows, &ResourceModel::name);
  return rows;
}

std::optional<ResourceModel> ResourcesDao::getResourceById(const QString& id) {
  return db_.resources().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

int64_t ResourcesDao::insertResource(const ResourcesCompanion& row) { return db_.resources().insert(row).value_or(0); }

bool ResourcesDao::updateResource(const ResourcesCompanion& row) {
  dao::requireInsertable(row);
  return db_.transaction([&] {
    const std::optional<ResourceModel> stored = getResourceById(row.id.value());
    if (!stored) return false;

    // An absent field means "as stored", while a present field holding null asks to clear the
    // activity and is refused as a change when one is stored.
    const std::optional<QString> activity = row.activityId.present() ? row.activityId.value() : stored->activityId;
    if (activity != stored->activityId) {
      throw ValidationException(QStringLiteral("تغيير النشاط يتطلب استبدال خيارات التسعير معًا"));
    }
    const std::optional<QString> defaultPlan =
        row.pricingPlanId.present() ? row.pricingPlanId.value() : stored->pricingPlanId;
    const int64_t rate = row.hourlyRate.present() ? row.hourlyRate.value() : stored->hourlyRate;

    const auto links = db_.resourcePricingOptionsDao().getForResource(stored->id);
    if (!links.empty()) {
      bool defaultLinked = false;
      int64_t expectedRate = 0;
      for (const auto& link : links) {
        // Looked up without regard to is_active or is_deleted, so a retired plan that is still
        // linked does not block edits to the resource.
        const auto plan = db_.pricingPlans().lookup("WHERE id = ?", {link.pricingPlanId});
        if (!activity || !plan || plan->activityId != activity) {
          throw ValidationException(QStringLiteral("خيار التسعير لا يطابق نشاط المورد"));
        }
        if (defaultPlan && link.pricingPlanId == *defaultPlan) {
          defaultLinked = true;
          expectedRate = plan->hourlyRate;
        }
      }
      if (defaultPlan && !defaultLinked) {
        throw ValidationException(QStringLiteral("الخيار الافتراضي يجب أن يكون ضمن الخيارات الصالحة"));
      }
      // If the default plan costs 6000, a row with 5000 is refused; with no default plan,
      // expectedRate is still 0 and any other rate is refused.
      if (rate != expectedRate) {
        throw ValidationException(QStringLiteral("سعر المورد يجب أن يطابق خيار التسعير الافتراضي"));
      }
    }

    // The copy carries the resolved activity and default plan, so a row that left them out keeps
    // the stored ones through the replace.
    ResourcesCompanion replacement = row;
    replacement.activityId = activity;
    replacement.pricingPlanId = defaultPlan;
    return db_.resources().replace(replacement);
  });
}

int ResourcesDao::softDeleteResource(const QString& id) { return db_.resources().softDelete("WHERE id = ?", {id}); }

std::map<QString, int64_t> ResourcesDao::getStatusCounts() {
  std::map<QString, int64_t> counts;
  // Groups exist only for statuses that occur, so the caller must treat a missing key as zero.
  for (const SqlRow& row :
       db_.select("SELECT status, COUNT(*) FROM resources WHERE is_deleted = 0 GROUP BY status")) {
    counts[row.at(0).toText()] = row.at(1).toInt();
  }
  return counts;
}

}  // namespace orvanta
