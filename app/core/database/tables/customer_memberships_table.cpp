/*
 * Defines the customer_memberships table with its row checks, gives AppDatabase a typed handle to
 * it and builds the companion for a new grant.
 */
#include "core/database/tables/customer_memberships_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// BETWEEN includes both ends: 1 and 50 pass, 0 and 51 are refused. A grant whose expiry equals its
// start is refused too. trim strips the surrounding spaces, so a reason of three spaces has length
// 0 and fails.
ORVANTA_DEFINE_TABLE(CustomerMemberships, "customer_memberships", ORVANTA_CUSTOMER_MEMBERSHIPS_COLUMNS,
    .tableConstraint("CHECK (discount_percent BETWEEN 1 AND 50)")
    .tableConstraint("CHECK (expires_at > starts_at)")
    .tableConstraint("CHECK (length(trim(reason)) > 0)"))

TableHandle<CustomerMemberships> AppDatabase::customerMemberships() { return table<CustomerMemberships>(); }

CustomerMembershipsCompanion CustomerMembershipsCompanion::insert(QString id, QString customerId,
                                                                  int64_t discountPercent, DateTime startsAt,
                                                                  DateTime expiresAt, QString createdBy,
                                                                  QString reason, DateTime createdAt,
                                                                  DateTime updatedAt) {
  CustomerMembershipsCompanion c;
  c.id = std::move(id);
  c.customerId = std::move(customerId);
  c.discountPercent = discountPercent;
  c.startsAt = startsAt;
  c.expiresAt = expiresAt;
  c.createdBy = std::move(createdBy);
  c.reason = std::move(reason);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
