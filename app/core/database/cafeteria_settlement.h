#pragma once

#include <QString>
#include <QStringView>

#include <optional>

namespace orvanta {

// When a cafeteria order's money counts as taken, and the key and note of a walk-in order's sale.
//
// A tab order (one with a session) is paid with its session's settlement: settled once the
// session is "completed". A walk-in order is paid by a "sale" row written when it completes.
// A settled order's money-bearing facts are frozen while the kitchen may still move it forward.

[[nodiscard]] bool cafeteriaOrderIsFinanciallySettled(const std::optional<QString>& sessionId,
                                                      const std::optional<QString>& sessionStatus,
                                                      bool walkInSaleExists);

// "cafeteria-order:<order id>"
[[nodiscard]] QString cafeteriaWalkInSaleIdempotencyKey(const QString& orderId);
// "مبيعات كافتيريا طياري - طلب رقم: <order id>"
[[nodiscard]] QString cafeteriaWalkInSaleNote(const QString& orderId);

// True when both statuses lie on the kitchen path "pending" -> "preparing" -> "ready" ->
// "completed" and the new one comes later. Moves to or from "cancelled" are never forward.
[[nodiscard]] bool isForwardCafeteriaKitchenStatus(QStringView currentStatus, QStringView newStatus);

}  // namespace orvanta
