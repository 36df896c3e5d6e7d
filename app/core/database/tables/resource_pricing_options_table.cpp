/*
 * Defines the table that links resources to pricing plans, gives AppDatabase a typed handle to it
 * and builds a link from its two ids.
 */
#include "core/database/tables/resource_pricing_options_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// With no id column, the key is named here. Either id may repeat, but not the pair.
ORVANTA_DEFINE_TABLE(ResourcePricingOptions, "resource_pricing_options", ORVANTA_RESOURCE_PRICING_OPTIONS_COLUMNS,
                     .primaryKey({QStringLiteral("resource_id"), QStringLiteral("pricing_plan_id")}))

TableHandle<ResourcePricingOptions> AppDatabase::resourcePricingOptions() { return table<ResourcePricingOptions>(); }

ResourcePricingOptionsCompanion ResourcePricingOptionsCompanion::insert(QString resourceId,
                                                                        QString pricingPlanId) {
  ResourcePricingOptionsCompanion c;
  c.resourceId = std::move(resourceId);
  c.pricingPlanId = std::move(pricingPlanId);
  return c;
}

}  // namespace orvanta
