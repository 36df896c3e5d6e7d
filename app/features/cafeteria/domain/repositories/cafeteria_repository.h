#pragma once

#include "core/error/result.h"
#include "features/cafeteria/domain/entities/cafeteria_params.h"

#include <optional>
#include <vector>

namespace orvanta {

// The cafeteria's orders. Every change is one database request in one transaction; nothing of a
// refused change is written. A refused right is always a PermissionFailure "PERMISSION_DENIED".
class CafeteriaRepository {
 public:
  virtual ~CafeteriaRepository() = default;

  virtual Future<std::vector<CafeteriaOrder>> getActiveOrders() = 0;
  virtual Future<std::vector<CafeteriaOrder>> getOrderHistory(const DateTime& startDate, const DateTime& endDate) = 0;
  virtual Future<CafeteriaOrder> createOrder(const std::optional<QString>& customerName, const QString& employeeId,
                                             const std::vector<OrderItem>& items,
                                             const std::optional<QString>& requestId,
                                             const std::optional<QString>& sessionId, int64_t total) = 0;
  virtual Future<CafeteriaOrder> updateOrderStatus(const QString& orderId, OrderStatus status,
                                                   const QString& employeeId) = 0;
  virtual Future<CafeteriaOrder> completeOrder(const QString& orderId, const QString& employeeId,
                                               PaymentMethodKind paymentMethod,
                                               const std::optional<QString>& customerId,
                                               const std::optional<CreditOverride>& creditOverride,
                                               std::optional<int64_t> taxRateBps) = 0;
  virtual Future<CafeteriaOrder> linkOrderToSession(const QString& employeeId, const QString& orderId,
                                                    const QString& sessionId) = 0;
  virtual Future<void> voidTabOrder(const QString& employeeId, const QString& orderId, const QString& reason) = 0;
  // The replacement order carrying the remaining lines, or none when the voided line was the last.
  virtual Future<std::optional<CafeteriaOrder>> voidTabOrderItem(const QString& employeeId, const QString& itemId,
                                                                 const QString& orderId, const QString& reason) = 0;
};

}  // namespace orvanta
