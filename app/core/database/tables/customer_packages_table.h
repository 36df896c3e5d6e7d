/*
 * Holds the column list of sold packages and passes it to the table macro. A package ties together
 * a customer, a definition, a pricing plan and the transaction that sold it; the four references
 * are RESTRICT, so none of those rows can be deleted while the package exists. The column checks
 * accept a price of 0 but not 0 minutes, and limit status to four fixed words. The package and
 * option names are copied in as text, so a later rename of their source leaves them as sold.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One prepaid package sold to a customer, with the definition's values as they were at the sale.
// It holds no balance: minutes and value left come from its package_entries. After the insert only
// status and updated_at change.
#define ORVANTA_CUSTOMER_PACKAGES_COLUMNS(X)                                                                         \
  X(id, QString, "id", .length(36, 36))                                                                              \
  X(customerId, QString, "customer_id", .length(36, 36).references("customers", "id", "RESTRICT"))                   \
  X(definitionId, QString, "definition_id", .length(36, 36).references("package_definitions", "id", "RESTRICT"))     \
  X(nameSnapshot, QString, "name_snapshot", )                                                                        \
  X(pricingPlanId, QString, "pricing_plan_id", .length(36, 36).references("pricing_plans", "id", "RESTRICT"))        \
  X(pricingOptionNameSnapshot, QString, "pricing_option_name_snapshot", )                                            \
  X(totalMinutes, int64_t, "total_minutes", .checkExpr("\"total_minutes\" > 0"))                                     \
  X(pricePaid, int64_t, "price_paid", .checkExpr("\"price_paid\" >= 0"))                                             \
  X(saleTransactionId, QString, "sale_transaction_id", .length(36, 36).references("transactions", "id", "RESTRICT")) \
  X(expiresAt, std::optional<DateTime>, "expires_at", )                                                              \
  X(status, QString, "status", .checkExpr("\"status\" IN ('active', 'used_up', 'expired', 'refunded')"))             \
  X(createdAt, DateTime, "created_at", )                                                                             \
  X(updatedAt, DateTime, "updated_at", )

// totalMinutes and pricePaid are adjacent integers: swapping 600 minutes and a price of 0 fails
// the total_minutes check, but swapping two positive values passes. status must be one of the four
// words the column accepts, in lower case. With foreign keys enforced, the sale transaction must
// be stored before the package.
ORVANTA_DECLARE_TABLE(CustomerPackages, CustomerPackageModel, CustomerPackagesCompanion, ORVANTA_CUSTOMER_PACKAGES_COLUMNS,
                      static CustomerPackagesCompanion insert(QString id, QString customerId,
                                                              QString definitionId, QString nameSnapshot,
                                                              QString pricingPlanId,
                                                              QString pricingOptionNameSnapshot,
                                                              int64_t totalMinutes, int64_t pricePaid,
                                                              QString saleTransactionId, QString status,
                                                              DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
