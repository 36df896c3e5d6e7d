/*
 * Defines the purchase_receipts table and builds the companion for one receipt of goods.
 */
#include "core/database/tables/purchase_receipts_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// The unique key refuses a second receipt for the same request, so a retry cannot record the goods
// twice.
ORVANTA_DEFINE_TABLE(PurchaseReceipts, "purchase_receipts", ORVANTA_PURCHASE_RECEIPTS_COLUMNS,
    .uniqueKey({QStringLiteral("idempotency_key")})
    .tableConstraint("CHECK (total_cost_piastres >= 0)"))

TableHandle<PurchaseReceipts> AppDatabase::purchaseReceipts() { return table<PurchaseReceipts>(); }

// Takes the total as given; no CHECK here compares it with the receipt's lines, so the caller must
// sum them.
PurchaseReceiptsCompanion PurchaseReceiptsCompanion::insert(QString id, QString invoiceId,
                                                            QString idempotencyKey, QString receivedBy,
                                                            DateTime receivedAt, int64_t totalCostPiastres) {
  PurchaseReceiptsCompanion c;
  c.id = std::move(id);
  c.invoiceId = std::move(invoiceId);
  c.idempotencyKey = std::move(idempotencyKey);
  c.receivedBy = std::move(receivedBy);
  c.receivedAt = receivedAt;
  c.totalCostPiastres = totalCostPiastres;
  return c;
}

}  // namespace orvanta
