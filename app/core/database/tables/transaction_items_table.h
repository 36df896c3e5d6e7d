#pragma once

#include "core/database/table.h"

namespace orvanta {

// One product line of a "sale", "session_charge" or "return" transaction, inserted with its
// transaction and never changed. quantity is negative on lines that give goods back. The cost
// snapshot (total_cost_snapshot, cost_basis) is written once: both or neither, its sign following
// quantity, guarded by the cost snapshot triggers. original_item_id names a transaction item or a
// cafeteria order item and is not checked.
#define ORVANTA_TRANSACTION_ITEMS_COLUMNS(X)                                                               \
  X(id, QString, "id", .length(36, 36))                                                                    \
  X(transactionId, QString, "transaction_id", .length(36, 36).references("transactions", "id", "CASCADE")) \
  X(productId, QString, "product_id", .length(36, 36).references("products", "id", "RESTRICT"))            \
  X(productName, QString, "product_name", .length(1, 200))                                                 \
  X(quantity, int64_t, "quantity", )                                                                       \
  X(unitPrice, int64_t, "unit_price", )                                                                    \
  X(total, int64_t, "total", )                                                                             \
  X(discount, int64_t, "discount", .defaultValue(0))                                                       \
  X(tax, int64_t, "tax", .defaultValue(0))                                                                 \
  X(originalItemId, std::optional<QString>, "original_item_id", )                                          \
  X(totalCostSnapshot, std::optional<int64_t>, "total_cost_snapshot", )                                    \
  X(costBasis, std::optional<QString>, "cost_basis", )                                                     \
  X(createdAt, DateTime, "created_at", )                                                                   \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

ORVANTA_DECLARE_TABLE(TransactionItems, TransactionItemModel, TransactionItemsCompanion, ORVANTA_TRANSACTION_ITEMS_COLUMNS,
                      static TransactionItemsCompanion insert(QString id, QString transactionId,
                                                              QString productId, QString productName,
                                                              int64_t quantity, int64_t unitPrice,
                                                              int64_t total, DateTime createdAt);)

}  // namespace orvanta
