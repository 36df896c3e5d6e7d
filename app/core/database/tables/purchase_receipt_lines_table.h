/*
 * Declares the columns of a goods receipt line and its companion. The receipt, the invoice line
 * and the product must all exist before the row refers to them, and none can be deleted while it
 * does. No column is optional or has a default, so a row is complete when it is first written.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One received invoice line of a goods receipt, with line_cost_piastres = qty * unit_cost_piastres.
// Immutable: the purchasing guards refuse every update and delete.
#define ORVANTA_PURCHASE_RECEIPT_LINES_COLUMNS(X)                                                                      \
  X(id, QString, "id", .length(1, 100))                                                                                \
  X(receiptId, QString, "receipt_id", .length(1, 100).references("purchase_receipts", "id", "RESTRICT"))               \
  X(invoiceLineId, QString, "invoice_line_id", .length(1, 100).references("purchase_invoice_lines", "id", "RESTRICT")) \
  X(productId, QString, "product_id", .length(1, 100).references("products", "id", "RESTRICT"))                        \
  X(qty, int64_t, "qty", )                                                                                             \
  X(unitCostPiastres, int64_t, "unit_cost_piastres", )                                                                 \
  X(lineCostPiastres, int64_t, "line_cost_piastres", )

// insert() covers the whole column list. The three integers go in the order quantity, unit cost,
// line cost; swapping the first two keeps the product equal, so the cost CHECK would not notice.
ORVANTA_DECLARE_TABLE(PurchaseReceiptLines, PurchaseReceiptLineModel, PurchaseReceiptLinesCompanion, ORVANTA_PURCHASE_RECEIPT_LINES_COLUMNS,
                      static PurchaseReceiptLinesCompanion insert(QString id, QString receiptId,
                                                                  QString invoiceLineId, QString productId,
                                                                  int64_t qty, int64_t unitCostPiastres,
                                                                  int64_t lineCostPiastres);)

}  // namespace orvanta
