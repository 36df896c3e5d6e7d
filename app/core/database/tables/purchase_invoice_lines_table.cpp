/*
 * Defines the purchase_invoice_lines table with its quantity limits, and builds the companion for
 * a new line.
 */
#include "core/database/tables/purchase_invoice_lines_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// With 10 ordered, received_qty may run from 0 to 10 and 11 is refused. A second line for the same
// product on one invoice breaks the unique key. A unit cost of 0 is allowed.
ORVANTA_DEFINE_TABLE(PurchaseInvoiceLines, "purchase_invoice_lines", ORVANTA_PURCHASE_INVOICE_LINES_COLUMNS,
    .uniqueKey({QStringLiteral("invoice_id"), QStringLiteral("product_id")})
    .tableConstraint("CHECK (ordered_qty > 0)")
    .tableConstraint("CHECK (received_qty >= 0)")
    .tableConstraint("CHECK (received_qty <= ordered_qty)")
    .tableConstraint("CHECK (unit_cost_piastres >= 0)"))

TableHandle<PurchaseInvoiceLines> AppDatabase::purchaseInvoiceLines() { return table<PurchaseInvoiceLines>(); }

// Leaves receivedQty to its default of 0.
PurchaseInvoiceLinesCompanion PurchaseInvoiceLinesCompanion::insert(QString id, QString invoiceId,
                                                                    QString productId, int64_t orderedQty,
                                                                    int64_t unitCostPiastres) {
  PurchaseInvoiceLinesCompanion c;
  c.id = std::move(id);
  c.invoiceId = std::move(invoiceId);
  c.productId = std::move(productId);
  c.orderedQty = orderedQty;
  c.unitCostPiastres = unitCostPiastres;
  return c;
}

}  // namespace orvanta
