/*
 * Declares the columns of the prepaid package ledger and the companion used to append to it. The
 * references differ on deletion: a customer package with entries cannot be deleted, while deleting
 * a linked session, transaction or user keeps the entry and sets that link to NULL. History
 * therefore outlives the rows it points to, and readers must expect missing links.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// The ledger of prepaid packages: every change of a package's minutes or value is one appended row,
// never changed or deleted, with signs fixed per kind by the table CHECKs. idempotency_key is unique
// through idx_package_entries_idempotency.
#define ORVANTA_PACKAGE_ENTRIES_COLUMNS(X)                                                                                     \
  X(id, QString, "id", .length(36, 36))                                                                                        \
  X(customerPackageId, QString, "customer_package_id", .length(36, 36).references("customer_packages", "id", "RESTRICT"))      \
  X(kind, QString, "kind", .checkExpr("kind IN ('usage', 'usage_reversal', 'expiry', 'refund')"))                              \
  X(minutes, int64_t, "minutes", )                                                                                             \
  X(value, int64_t, "value", )                                                                                                 \
  X(sessionId, std::optional<QString>, "session_id", .length(36, 36).references("sessions", "id", "SET NULL"))                 \
  X(transactionId, std::optional<QString>, "transaction_id", .length(36, 36).references("transactions", "id", "SET NULL"))     \
  X(sourceEntryId, std::optional<QString>, "source_entry_id", .length(36, 36).references("package_entries", "id", "SET NULL")) \
  X(employeeId, std::optional<QString>, "employee_id", .length(36, 36).references("users", "id", "SET NULL"))                  \
  X(idempotencyKey, QString, "idempotency_key", )                                                                              \
  X(createdAt, DateTime, "created_at", )

// insert() takes the columns that are neither optional nor given a default. The session,
// transaction, source entry and employee links are optional and are set on the returned companion.
// minutes and value are adjacent integers, so swapped arguments still compile.
ORVANTA_DECLARE_TABLE(PackageEntries, PackageEntryModel, PackageEntriesCompanion, ORVANTA_PACKAGE_ENTRIES_COLUMNS,
                      static PackageEntriesCompanion insert(QString id, QString customerPackageId,
                                                            QString kind, int64_t minutes, int64_t value,
                                                            QString idempotencyKey, DateTime createdAt);)

}  // namespace orvanta
