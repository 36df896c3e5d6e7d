/*
 * Defines the purchase_invoices table and builds the companion for a new invoice header.
 */
#include "core/database/tables/purchase_invoices_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// A repeated idempotency_key is refused, so a retried request cannot add a second header. The
// CHECK limits which status is stored, not the order in which statuses follow each other.
ORVANTA_DEFINE_TABLE(PurchaseInvoices, "purchase_invoices", ORVANTA_PURCHASE_INVOICES_COLUMNS,
    .uniqueKey({QStringLiteral("idempotency_key")})
    .tableConstraint("CHECK (status IN ('open', 'partially_received', 'received', 'cancelled'))"))

TableHandle<PurchaseInvoices> AppDatabase::purchaseInvoices() { return table<PurchaseInvoices>(); }

// status has no default, so the caller names the first one.
PurchaseInvoicesCompanion PurchaseInvoicesCompanion::insert(QString id, QString supplierId, QString status,
                                                            QString idempotencyKey, QString createdBy,
                                                            DateTime createdAt, DateTime updatedAt) {
  PurchaseInvoicesCompanion c;
  c.id = std::move(id);
  c.supplierId = std::move(supplierId);
  c.status = std::move(status);
  c.idempotencyKey = std::move(idempotencyKey);
  c.createdBy = std::move(createdBy);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
