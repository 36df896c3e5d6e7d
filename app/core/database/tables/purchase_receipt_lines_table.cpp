/*
 * Defines the purchase_receipt_lines table with its cost rule, and builds the companion for a
 * received line.
 */
#include "core/database/tables/purchase_receipt_lines_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// The stored line cost must equal the product: 3 units at 250 need 750, and 700 is refused. Free
// goods pass with both costs 0.
ORVANTA_DEFINE_TABLE(PurchaseReceiptLines, "purchase_receipt_lines", ORVANTA_PURCHASE_RECEIPT_LINES_COLUMNS,
    .tableConstraint("CHECK (qty > 0)")
    .tableConstraint("CHECK (unit_cost_piastres >= 0)")
    .tableConstraint("CHECK (line_cost_piastres = qty * unit_cost_piastres)"))

TableHandle<PurchaseReceiptLines> AppDatabase::purchaseReceiptLines() { return table<PurchaseReceiptLines>(); }

// Copies lineCostPiastres as given and does not compute it, so the caller multiplies first or the
// write fails.
PurchaseReceiptLinesCompanion PurchaseReceiptLinesCompanion::insert(QString id, QString receiptId,
                                                                    QString invoiceLineId, QString productId,
                                                                    int64_t qty, int64_t unitCostPiastres,
                                                                    int64_t lineCostPiastres) {
  PurchaseReceiptLinesCompanion c;
  c.id = std::move(id);
  c.receiptId = std::move(receiptId);
  c.invoiceLineId = std::move(invoiceLineId);
  c.productId = std::move(productId);
  c.qty = qty;
  c.unitCostPiastres = unitCostPiastres;
  c.lineCostPiastres = lineCostPiastres;
  return c;
}

}  // namespace orvanta
