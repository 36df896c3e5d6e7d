/*
 * Defines the package_definitions table, whose rules all sit in the column list, and builds the
 * companion for a new package.
 */
#include "core/database/tables/package_definitions_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(PackageDefinitions, "package_definitions", ORVANTA_PACKAGE_DEFINITIONS_COLUMNS,)

TableHandle<PackageDefinitions> AppDatabase::packageDefinitions() { return table<PackageDefinitions>(); }

// Leaves validityDays and isActive unset, so the row gets no validity period and the default of
// active. Set validityDays on the result for a package that expires.
PackageDefinitionsCompanion PackageDefinitionsCompanion::insert(QString id, QString name,
                                                                QString pricingPlanId, int64_t minutes,
                                                                int64_t price, DateTime createdAt,
                                                                DateTime updatedAt) {
  PackageDefinitionsCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.pricingPlanId = std::move(pricingPlanId);
  c.minutes = minutes;
  c.price = price;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
