/*
 * Carries the input of the cafeteria's use cases as plain values, one struct for each request that
 * takes parameters. Callers fill several of them by position in braces, as in call({orderId,
 * reason, employeeId}), so the order of the fields is part of the contract. Neighbouring fields
 * are often both QString, so swapping two would still compile and would send an id in the wrong
 * place. The structs check nothing themselves; the use cases do that where it is needed.
 */
#pragma once

#include "core/database/payment_method.h"
#include "core/utils/date_time.h"
#include "features/cafeteria/domain/entities/cafeteria_order.h"
#include "features/customers/domain/entities/customer_credit.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

struct CreateCafeteriaOrderParams {
  std::vector<OrderItem> items;
  int64_t total = 0;  // piastres, as the operator saw it
  QString employeeId;
  std::optional<QString> sessionId;
  std::optional<QString> customerName;
  std::optional<QString> requestId;  // the same on every retry of one order

  // Lines compare without their stored id, so two requests that differ only in OrderItem::id are
  // equal.
  friend bool operator==(const CreateCafeteriaOrderParams&, const CreateCafeteriaOrderParams&) = default;
};

struct GetOrderHistoryParams {
  DateTime startDate;
  DateTime endDate;

  friend bool operator==(const GetOrderHistoryParams&, const GetOrderHistoryParams&) = default;
};

struct UpdateOrderStatusParams {
  QString orderId;
  OrderStatus status = OrderStatus::pending;
  QString employeeId;

  friend bool operator==(const UpdateOrderStatusParams&, const UpdateOrderStatusParams&) = default;
};

// The repository's completeOrder takes these values in another order, payment method before
// customer and tax rate last.
struct CompleteOrderParams {
  QString orderId;
  QString employeeId;
  std::optional<int64_t> taxRateBps;  // the rate the operator saw; none takes the stored one
  std::optional<QString> customerId;
  PaymentMethodKind paymentMethod = PaymentMethodKind::cash;
  std::optional<CreditOverride> creditOverride;

  friend bool operator==(const CompleteOrderParams&, const CompleteOrderParams&) = default;
};

struct LinkOrderToSessionParams {
  QString orderId;
  QString sessionId;
  QString employeeId;

  friend bool operator==(const LinkOrderToSessionParams&, const LinkOrderToSessionParams&) = default;
};

struct VoidTabOrderParams {
  QString orderId;
  QString reason;
  QString employeeId;

  friend bool operator==(const VoidTabOrderParams&, const VoidTabOrderParams&) = default;
};

struct VoidTabOrderItemParams {
  QString orderId;
  QString itemId;
  QString reason;
  QString employeeId;

  friend bool operator==(const VoidTabOrderItemParams&, const VoidTabOrderItemParams&) = default;
};

}  // namespace orvanta
