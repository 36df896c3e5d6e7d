/*
 * Declares the columns of a purchase invoice line and its companion. The invoice and the product
 * must exist before the line refers to them, and neither can be deleted while it does.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One product line of a purchase invoice, at most one per product. Only received_qty changes, upwards
// and never past ordered_qty.
#define ORVANTA_PURCHASE_INVOICE_LINES_COLUMNS(X)                                                        \
  X(id, QString, "id", .length(1, 100))                                                                  \
  X(invoiceId, QString, "invoice_id", .length(1, 100).references("purchase_invoices", "id", "RESTRICT")) \
  X(productId, QString, "product_id", .length(1, 100).references("products", "id", "RESTRICT"))          \
  X(orderedQty, int64_t, "ordered_qty", )                                                                \
  X(receivedQty, int64_t, "received_qty", .defaultValue(0))                                              \
  X(unitCostPiastres, int64_t, "unit_cost_piastres", )

// receivedQty is no parameter, because a line starts with nothing received. orderedQty and
// unitCostPiastres are adjacent integers, so a swapped pair compiles and can still pass the
// CHECKs.
ORVANTA_DECLARE_TABLE(PurchaseInvoiceLines, PurchaseInvoiceLineModel, PurchaseInvoiceLinesCompanion, ORVANTA_PURCHASE_INVOICE_LINES_COLUMNS,
                      static PurchaseInvoiceLinesCompanion insert(QString id, QString invoiceId,
                                                                  QString productId, int64_t orderedQty,
                                                                  int64_t unitCostPiastres);)

}  // namespace orvanta
