#pragma once

#include "core/database/tables/cafeteria_order_items_table.h"

#include <QString>

#include <vector>

namespace orvanta {

class AppDatabase;

// The lines of kitchen orders. No line is added to an order whose money has been taken
// (DatabaseException "ORDER_SETTLED", before anything is written).
class CafeteriaOrderItemsDao {
 public:
  explicit CafeteriaOrderItemsDao(AppDatabase& db);

  // Oldest first; lines of equal created_at in no defined order.
  std::vector<CafeteriaOrderItemModel> getItemsByOrderId(const QString& orderId);
  // All in one batch, or none.
  void insertOrderItems(const std::vector<CafeteriaOrderItemsCompanion>& rows);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
