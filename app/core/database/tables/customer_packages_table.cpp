/*
 * Defines the customer_packages table from its column list, gives AppDatabase a typed handle to it
 * and builds the companion for a package just sold.
 */
#include "core/database/tables/customer_packages_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(CustomerPackages, "customer_packages", ORVANTA_CUSTOMER_PACKAGES_COLUMNS,)

TableHandle<CustomerPackages> AppDatabase::customerPackages() { return table<CustomerPackages>(); }

// expiresAt is the one column this leaves unassigned, so a package that expires needs it set on
// the returned companion before the write. Six of the first seven string arguments are ids or name
// snapshots in a fixed order that the compiler cannot check, so compare call sites with the
// signature.
CustomerPackagesCompanion CustomerPackagesCompanion::insert(QString id, QString customerId,
                                                            QString definitionId, QString nameSnapshot,
                                                            QString pricingPlanId,
                                                            QString pricingOptionNameSnapshot,
                                                            int64_t totalMinutes, int64_t pricePaid,
                                                            QString saleTransactionId, QString status,
                                                            DateTime createdAt, DateTime updatedAt) {
  CustomerPackagesCompanion c;
  c.id = std::move(id);
  c.customerId = std::move(customerId);
  c.definitionId = std::move(definitionId);
  c.nameSnapshot = std::move(nameSnapshot);
  c.pricingPlanId = std::move(pricingPlanId);
  c.pricingOptionNameSnapshot = std::move(pricingOptionNameSnapshot);
  c.totalMinutes = totalMinutes;
  c.pricePaid = pricePaid;
  c.saleTransactionId = std::move(saleTransactionId);
  c.status = std::move(status);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
