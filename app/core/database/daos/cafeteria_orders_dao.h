#pragma once

#include "core/database/tables/cafeteria_orders_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Kitchen orders. Once an order's money has been taken (its session settled, or its walk-in
// sale written) its total, its session and its existence are frozen; forward kitchen moves and
// the other columns stay writable. A refused write throws DatabaseException "ORDER_SETTLED", or
// "ORDER_ON_SETTLED_SESSION" for cancelling a tab order of a settled session. Reads skip
// soft-deleted orders; orders of equal created_at come back in no defined order.
class CafeteriaOrdersDao {
 public:
  explicit CafeteriaOrdersDao(AppDatabase& db);

  // The session's orders that are not "cancelled", newest first.
  std::vector<CafeteriaOrderModel> getBillableOrdersBySessionId(const QString& sessionId);
  std::optional<CafeteriaOrderModel> getOrderById(const QString& id);
  // "pending", "preparing" or "ready", oldest first.
  std::vector<CafeteriaOrderModel> getActiveOrders();
  // created_at from `start` to `end`, both included (stored text compared), newest first.
  std::vector<CafeteriaOrderModel> getOrdersByDateRange(const DateTime& start, const DateTime& end);
  int64_t insertOrder(const CafeteriaOrdersCompanion& row);
  // Writes the carried columns into the order with the row's id (which the row must carry),
  // after the frozen-order check; true when a row changed.
  bool updateOrder(const CafeteriaOrdersCompanion& row);
  bool isFinanciallySettled(const CafeteriaOrderModel& order);
  bool walkInSaleExists(const QString& orderId);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
