/*
 * Declares the columns of a purchase invoice header and its companion. The supplier must exist
 * first and cannot be deleted while an invoice refers to it. created_by holds plain text with no
 * foreign key, so this column does not check that the user exists.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// The header of one purchase from one supplier, once per request key. After the insert only status
// and updated_at change: "open" to "partially_received", "received" or "cancelled".
#define ORVANTA_PURCHASE_INVOICES_COLUMNS(X)                                                       \
  X(id, QString, "id", .length(1, 100))                                                            \
  X(supplierId, QString, "supplier_id", .length(1, 100).references("suppliers", "id", "RESTRICT")) \
  X(reference, std::optional<QString>, "reference", .length(1, 100))                               \
  X(status, QString, "status", .length(1, 30))                                                     \
  X(notes, std::optional<QString>, "notes", )                                                      \
  X(idempotencyKey, QString, "idempotency_key", .length(1, 100))                                   \
  X(createdBy, QString, "created_by", .length(1, 100))                                             \
  X(createdAt, DateTime, "created_at", )                                                           \
  X(updatedAt, DateTime, "updated_at", )

// reference and notes are optional and are set on the returned companion. The first five
// parameters are all strings, so the compiler does not catch a wrong order; a key passed as status
// fails the table CHECK.
ORVANTA_DECLARE_TABLE(PurchaseInvoices, PurchaseInvoiceModel, PurchaseInvoicesCompanion, ORVANTA_PURCHASE_INVOICES_COLUMNS,
                      static PurchaseInvoicesCompanion insert(QString id, QString supplierId, QString status,
                                                              QString idempotencyKey, QString createdBy,
                                                              DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
