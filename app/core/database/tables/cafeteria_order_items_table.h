/*
 * Describes cafeteria order lines as one column list and feeds it to the table macro together with
 * the names of the row model and the companion. Each line belongs to one order and goes with it
 * when that order is deleted, while a product named by a line cannot be deleted. The product name
 * and unit price are stored on the line itself, beside the product id.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One product line of a cafeteria order, inserted with its order and its stock issue and never
// changed. The cost snapshot is written once, under the same guards as transaction items.
#define ORVANTA_CAFETERIA_ORDER_ITEMS_COLUMNS(X)                                                   \
  X(id, QString, "id", .length(36, 36))                                                            \
  X(orderId, QString, "order_id", .length(36, 36).references("cafeteria_orders", "id", "CASCADE")) \
  X(productId, QString, "product_id", .length(36, 36).references("products", "id", "RESTRICT"))    \
  X(productName, QString, "product_name", .length(1, 200))                                         \
  X(quantity, int64_t, "quantity", )                                                               \
  X(unitPrice, int64_t, "unit_price", )                                                            \
  X(total, int64_t, "total", )                                                                     \
  X(totalCostSnapshot, std::optional<int64_t>, "total_cost_snapshot", )                            \
  X(costBasis, std::optional<QString>, "cost_basis", )                                             \
  X(createdAt, DateTime, "created_at", )                                                           \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

// insert takes the eight required columns; the two cost columns and synced_at are optional and are
// not among its parameters. quantity, unitPrice and total are neighbours of the same type, so a
// swapped pair still compiles.
ORVANTA_DECLARE_TABLE(CafeteriaOrderItems, CafeteriaOrderItemModel, CafeteriaOrderItemsCompanion, ORVANTA_CAFETERIA_ORDER_ITEMS_COLUMNS,
                      static CafeteriaOrderItemsCompanion insert(QString id, QString orderId,
                                                                 QString productId, QString productName,
                                                                 int64_t quantity, int64_t unitPrice,
                                                                 int64_t total, DateTime createdAt);)

}  // namespace orvanta
