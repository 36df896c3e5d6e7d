/*
 * Declares the columns of package_definitions once, as an X-macro list that the table declaration
 * here and the definition in the .cpp both expand. A column added to the list therefore reaches
 * both. Minutes and price must be above 0, and a pricing plan cannot be deleted while a package
 * refers to it.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// A prepaid minute package on offer. A sale copies its values into customer_packages, so edits never
// reach packages already sold. Retired by is_active, never deleted.
#define ORVANTA_PACKAGE_DEFINITIONS_COLUMNS(X)                                                                \
  X(id, QString, "id", .length(36, 36))                                                                       \
  X(name, QString, "name", .length(1, 100))                                                                   \
  X(pricingPlanId, QString, "pricing_plan_id", .length(36, 36).references("pricing_plans", "id", "RESTRICT")) \
  X(minutes, int64_t, "minutes", .checkExpr("\"minutes\" > 0"))                                               \
  X(price, int64_t, "price", .checkExpr("\"price\" > 0"))                                                     \
  X(validityDays, std::optional<int64_t>, "validity_days", .checkExpr("\"validity_days\" > 0"))               \
  X(isActive, bool, "is_active", .defaultValue(true))                                                         \
  X(createdAt, DateTime, "created_at", )                                                                      \
  X(updatedAt, DateTime, "updated_at", )

// The CHECK on validity_days passes for NULL, since NULL > 0 is not false in SQL: NULL is
// accepted, 30 is accepted, 0 is refused. minutes and price are adjacent integers, so swapped
// arguments still compile.
ORVANTA_DECLARE_TABLE(PackageDefinitions, PackageDefinitionModel, PackageDefinitionsCompanion, ORVANTA_PACKAGE_DEFINITIONS_COLUMNS,
                      static PackageDefinitionsCompanion insert(QString id, QString name,
                                                                QString pricingPlanId, int64_t minutes,
                                                                int64_t price, DateTime createdAt,
                                                                DateTime updatedAt);)

}  // namespace orvanta
