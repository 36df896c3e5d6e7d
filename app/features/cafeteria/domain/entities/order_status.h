#pragma once

#include <QString>

namespace orvanta {

// The kitchen status of a cafeteria order, stored as its lower-case token. The kitchen path is
// pending -> preparing -> ready -> completed; cancelled stands outside it.
enum class OrderStatus { pending, preparing, ready, completed, cancelled };

// Lower-cases the text and matches the five tokens; anything else throws std::invalid_argument
// "Invalid order status: <text>" with the text unchanged.
[[nodiscard]] OrderStatus parseOrderStatus(const QString& text);
[[nodiscard]] QString orderStatusToken(OrderStatus status);

// True when both lie on the kitchen path and `to` comes strictly later.
[[nodiscard]] bool isForwardKitchenStatus(OrderStatus from, OrderStatus to);

// pending, preparing or ready.
[[nodiscard]] inline bool isActiveOrderStatus(OrderStatus status) {
  return status == OrderStatus::pending || status == OrderStatus::preparing || status == OrderStatus::ready;
}

}  // namespace orvanta
