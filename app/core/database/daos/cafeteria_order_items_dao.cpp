/*
 * Reads the lines of an order and adds new ones, refusing the whole batch when an order it names
 * is already settled. insertOrderItems first collects the distinct order ids, then asks
 * CafeteriaOrdersDao about them, and writes after all have passed.
 */
#include "core/database/daos/cafeteria_order_items_dao.h"

#include "core/database/app_database.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/error/exceptions.h"

#include <algorithm>

namespace orvanta {

CafeteriaOrderItemsDao& AppDatabase::cafeteriaOrderItemsDao() { return dao<CafeteriaOrderItemsDao>(); }

CafeteriaOrderItemsDao::CafeteriaOrderItemsDao(AppDatabase& db) : db_(db) {}

std::vector<CafeteriaOrderItemModel> CafeteriaOrderItemsDao::getItemsByOrderId(const QString& orderId) {
  return db_.cafeteriaOrderItems().list("WHERE order_id = ? ORDER BY created_at ASC", {orderId});
}

void CafeteriaOrderItemsDao::insertOrderItems(const std::vector<CafeteriaOrderItemsCompanion>& rows) {
  // The checks and the insert share one transaction, so the settlement state that was read still
  // holds when the lines are written.
  db_.transaction([&] {
    std::vector<QString> orderIds;
    for (const auto& row : rows) {
      if (!row.orderId.present()) continue;  // refused by the batch's own check
      // Keeps each id once: ten lines of one order cost a single settlement check.
      if (std::find(orderIds.begin(), orderIds.end(), row.orderId.value()) == orderIds.end()) {
        orderIds.push_back(row.orderId.value());
      }
    }
    CafeteriaOrdersDao& orders = db_.cafeteriaOrdersDao();
    for (const QString& id : orderIds) {
      const auto order = orders.getOrderById(id);
      if (order && orders.isFinanciallySettled(*order)) {
        throw DatabaseException(QStringLiteral("لا يمكن تعديل بنود طلب تمت تسويته"), QStringLiteral("ORDER_SETTLED"));
      }
    }
    db_.cafeteriaOrderItems().batchInsert(rows);
  });
}

}  // namespace orvanta
