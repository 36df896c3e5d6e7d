/*
 * Defines the cafeteria order items table without extra table options, provides its handle and
 * starts a companion for a new item.
 */
#include "core/database/tables/cafeteria_order_items_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(CafeteriaOrderItems, "cafeteria_order_items", ORVANTA_CAFETERIA_ORDER_ITEMS_COLUMNS,)

TableHandle<CafeteriaOrderItems> AppDatabase::cafeteriaOrderItems() { return table<CafeteriaOrderItems>(); }

// total is stored as passed and not computed from quantity and unitPrice, so the caller works it
// out beforehand. The strings are taken by value and moved into the companion.
CafeteriaOrderItemsCompanion CafeteriaOrderItemsCompanion::insert(QString id, QString orderId,
                                                                  QString productId, QString productName,
                                                                  int64_t quantity, int64_t unitPrice,
                                                                  int64_t total, DateTime createdAt) {
  CafeteriaOrderItemsCompanion c;
  c.id = std::move(id);
  c.orderId = std::move(orderId);
  c.productId = std::move(productId);
  c.productName = std::move(productName);
  c.quantity = quantity;
  c.unitPrice = unitPrice;
  c.total = total;
  c.createdAt = createdAt;
  return c;
}

}  // namespace orvanta
