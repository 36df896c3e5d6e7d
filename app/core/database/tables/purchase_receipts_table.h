/*
 * Describes goods receipts as one X-macro column list and passes it to ORVANTA_DECLARE_TABLE
 * together with the signature of the insert form. The list and that signature are separate texts,
 * so a new required column has to be added to both, and to the body of insert.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One goods receipt against a purchase invoice, once per request key. Immutable: the purchasing
// guards refuse every update and delete.
#define ORVANTA_PURCHASE_RECEIPTS_COLUMNS(X)                                                             \
  X(id, QString, "id", .length(1, 100))                                                                  \
  X(invoiceId, QString, "invoice_id", .length(1, 100).references("purchase_invoices", "id", "RESTRICT")) \
  X(idempotencyKey, QString, "idempotency_key", .length(1, 100))                                         \
  X(receivedBy, QString, "received_by", .length(1, 100))                                                 \
  X(receivedAt, DateTime, "received_at", )                                                               \
  X(totalCostPiastres, int64_t, "total_cost_piastres", )

// No column is nullable or has a default, so insert asks for all six values and leaves nothing to
// SQL.
ORVANTA_DECLARE_TABLE(PurchaseReceipts, PurchaseReceiptModel, PurchaseReceiptsCompanion, ORVANTA_PURCHASE_RECEIPTS_COLUMNS,
                      static PurchaseReceiptsCompanion insert(QString id, QString invoiceId,
                                                              QString idempotencyKey, QString receivedBy,
                                                              DateTime receivedAt,
                                                              int64_t totalCostPiastres);)

}  // namespace orvanta
