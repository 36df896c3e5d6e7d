/*
 * Converts between the order status and its stored token, and answers whether a status change
 * moves forward. The forward rule is not repeated here: both values become tokens and go to the
 * database layer's rule, so the two layers cannot disagree.
 */
#include "features/cafeteria/domain/entities/order_status.h"

#include "core/database/cafeteria_settlement.h"

#include <stdexcept>

namespace orvanta {

// "READY" gives ready, but spaces are not trimmed, so " ready" throws.
OrderStatus parseOrderStatus(const QString& text) {
  const QString token = text.toLower();
  if (token == QLatin1String("pending")) return OrderStatus::pending;
  if (token == QLatin1String("preparing")) return OrderStatus::preparing;
  if (token == QLatin1String("ready")) return OrderStatus::ready;
  if (token == QLatin1String("completed")) return OrderStatus::completed;
  if (token == QLatin1String("cancelled")) return OrderStatus::cancelled;
  throw std::invalid_argument(("Invalid order status: " + text).toStdString());
}

QString orderStatusToken(OrderStatus status) {
  switch (status) {
    case OrderStatus::pending: return QStringLiteral("pending");
    case OrderStatus::preparing: return QStringLiteral("preparing");
    case OrderStatus::ready: return QStringLiteral("ready");
    case OrderStatus::completed: return QStringLiteral("completed");
    case OrderStatus::cancelled: return QStringLiteral("cancelled");
  }
  // Reached only by a value outside the enum, such as one made by a cast; the five statuses return
  // above.
  return QStringLiteral("pending");
}

bool isForwardKitchenStatus(OrderStatus from, OrderStatus to) {
  return isForwardCafeteriaKitchenStatus(orderStatusToken(from), orderStatusToken(to));
}

}  // namespace orvanta
