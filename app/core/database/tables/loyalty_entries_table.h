#pragma once

#include "core/database/table.h"

namespace orvanta {

// The loyalty points ledger: one signed change of a customer's balance per row, appended and never
// changed; the balance is the sum over the merge family. idempotency_key is unique through
// idx_loyalty_entries_idempotency. An "adjust" entry needs a reason that is not blank: the stored
// CHECK lets a NULL reason through, so the check before writing refuses a NULL or blank one.
#define ORVANTA_LOYALTY_ENTRIES_COLUMNS(X)                                                                                     \
  X(id, QString, "id", .length(36, 36))                                                                                        \
  X(customerId, QString, "customer_id", .length(36, 36).references("customers", "id", "RESTRICT"))                             \
  X(kind, QString, "kind", .checkExpr("kind IN ('earn', 'redeem', 'reverse', 'restore', 'adjust')"))                           \
  X(points, int64_t, "points", )                                                                                               \
  X(moneyBasis, int64_t, "money_basis", .defaultValue(0))                                                                      \
  X(ratePointsPerUnit, std::optional<int64_t>, "rate_points_per_unit", )                                                       \
  X(rateUnitPiastres, std::optional<int64_t>, "rate_unit_piastres", )                                                          \
  X(redeemValuePiastres, std::optional<int64_t>, "redeem_value_piastres", )                                                    \
  X(transactionId, std::optional<QString>, "transaction_id", .length(36, 36).references("transactions", "id", "SET NULL"))     \
  X(sessionId, std::optional<QString>, "session_id", .length(36, 36).references("sessions", "id", "SET NULL"))                 \
  X(sourceEntryId, std::optional<QString>, "source_entry_id", .length(36, 36).references("loyalty_entries", "id", "SET NULL")) \
  X(reason, std::optional<QString>, "reason", )                                                                                \
  X(employeeId, std::optional<QString>, "employee_id", .length(36, 36).references("users", "id", "SET NULL"))                  \
  X(idempotencyKey, QString, "idempotency_key", )                                                                              \
  X(createdAt, DateTime, "created_at", )

ORVANTA_DECLARE_TABLE(LoyaltyEntries, LoyaltyEntryModel, LoyaltyEntriesCompanion, ORVANTA_LOYALTY_ENTRIES_COLUMNS,
                      static LoyaltyEntriesCompanion insert(QString id, QString customerId, QString kind,
                                                            int64_t points, QString idempotencyKey,
                                                            DateTime createdAt);)

}  // namespace orvanta
