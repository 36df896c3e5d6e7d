/*
 * Defines the transaction_items table, supplies its database handle, and builds the companion for
 * one product line.
 */
#include "core/database/tables/transaction_items_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(TransactionItems, "transaction_items", ORVANTA_TRANSACTION_ITEMS_COLUMNS,)

TableHandle<TransactionItems> AppDatabase::transactionItems() { return table<TransactionItems>(); }

// total is copied as passed, not worked out from quantity and unitPrice, so the caller must
// compute it. Discount and tax fall back to 0, and the cost snapshot and original item stay out
// unless set on the returned companion.
TransactionItemsCompanion TransactionItemsCompanion::insert(QString id, QString transactionId,
                                                            QString productId, QString productName,
                                                            int64_t quantity, int64_t unitPrice,
                                                            int64_t total, DateTime createdAt) {
  TransactionItemsCompanion c;
  c.id = std::move(id);
  c.transactionId = std::move(transactionId);
  c.productId = std::move(productId);
  c.productName = std::move(productName);
  c.quantity = quantity;
  c.unitPrice = unitPrice;
  c.total = total;
  c.createdAt = createdAt;
  return c;
}

}  // namespace orvanta
