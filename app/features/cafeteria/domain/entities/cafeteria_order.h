#pragma once

#include "core/database/payment_method.h"
#include "core/utils/date_time.h"
#include "features/cafeteria/domain/entities/order_status.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// One line of an order as taken; amounts in piastres, total = quantity × unitPrice. The stored
// line also has an id (`id`, empty on lines not read from the file) and the cost its stock left
// with, which the entity does not compare.
struct OrderItem {
  QString productId;
  QString productName;
  int64_t quantity = 0;
  int64_t unitPrice = 0;
  int64_t total = 0;
  QString id;

  friend bool operator==(const OrderItem& a, const OrderItem& b) {
    return a.productId == b.productId && a.productName == b.productName && a.quantity == b.quantity &&
           a.unitPrice == b.unitPrice && a.total == b.total;
  }
};

// A kitchen order: on a session's tab when it carries a session id, else a walk-in order.
// total is the sum of the line totals, tax not included.
struct CafeteriaOrder {
  QString id;
  std::optional<QString> sessionId;
  std::optional<QString> customerName;
  std::vector<OrderItem> items;
  int64_t total = 0;
  OrderStatus status = OrderStatus::pending;
  QString employeeId;
  std::optional<DateTime> completedAt;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;
  // How a completed walk-in order was collected, from its sale; filled by the history read only.
  std::optional<PaymentMethodKind> salePaymentMethod;

  [[nodiscard]] bool isActive() const { return isActiveOrderStatus(status); }
  [[nodiscard]] bool isWalkIn() const { return !sessionId.has_value(); }

  friend bool operator==(const CafeteriaOrder&, const CafeteriaOrder&) = default;
};

void PrintTo(const CafeteriaOrder& order, std::ostream* os);

}  // namespace orvanta
