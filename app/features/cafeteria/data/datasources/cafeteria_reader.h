#pragma once

#include "core/database/instant_range.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/shifts_table.h"
#include "features/cafeteria/domain/entities/cafeteria_order.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// The cafeteria's queries. Worker only, inside the caller's transaction when one is open; engine
// errors pass up.
class CafeteriaReader {
 public:
  explicit CafeteriaReader(AppDatabase& db);

  [[nodiscard]] std::optional<CafeteriaOrderModel> order(const QString& orderId) const;
  // The order's lines in the order taken.
  [[nodiscard]] std::vector<CafeteriaOrderItemModel> items(const QString& orderId) const;
  [[nodiscard]] std::vector<CafeteriaOrderModel> activeOrders() const;
  // The orders created from `start` to `end` with their lines in one join, newest order first and
  // each order's lines oldest first; a completed walk-in order carries the method of its sale.
  [[nodiscard]] std::vector<CafeteriaOrder> orderHistory(const DateTime& start, const DateTime& end) const;
  [[nodiscard]] bool isFinanciallySettled(const CafeteriaOrderModel& order) const;
  [[nodiscard]] bool walkInSaleExists(const QString& orderId) const;
  // An existing, not deleted, active account.
  [[nodiscard]] bool isActiveUser(const QString& userId) const;
  [[nodiscard]] bool sessionExists(const QString& sessionId) const;
  // An active or paused session.
  [[nodiscard]] bool isOpenSession(const std::optional<QString>& sessionId) const;
  [[nodiscard]] std::optional<ProductModel> product(const QString& productId) const;
  [[nodiscard]] std::optional<ShiftModel> currentOpenShift() const;

 private:
  // The given completed walk-in orders by id, with the method of their sale (by key, else by note).
  [[nodiscard]] QHash<QString, PaymentMethodKind> walkInSaleMethods(const std::vector<QString>& orderIds) const;

  AppDatabase& db_;
};

}  // namespace orvanta
