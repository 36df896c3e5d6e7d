/*
 * Answers from plain values, without a database of its own, whether an order's money counts as
 * taken and whether a kitchen status change moves ahead; the orders DAO gathers the facts and acts
 * on the answers.
 */
#include "core/database/cafeteria_settlement.h"

#include <array>

namespace orvanta {

bool cafeteriaOrderIsFinanciallySettled(const std::optional<QString>& sessionId,
                                        const std::optional<QString>& sessionStatus, bool walkInSaleExists) {
  if (!sessionId) return walkInSaleExists;
  // An empty status compares unequal to "completed", so an order whose session row was not found
  // counts as unsettled.
  return sessionStatus == QStringLiteral("completed");
}

QString cafeteriaWalkInSaleIdempotencyKey(const QString& orderId) { return QStringLiteral("cafeteria-order:") + orderId; }

QString cafeteriaWalkInSaleNote(const QString& orderId) {
  return QStringLiteral("مبيعات كافتيريا طياري - طلب رقم: ") + orderId;
}

bool isForwardCafeteriaKitchenStatus(QStringView currentStatus, QStringView newStatus) {
  static const std::array<QString, 4> kitchenPath = {QStringLiteral("pending"), QStringLiteral("preparing"),
                                                     QStringLiteral("ready"), QStringLiteral("completed")};
  auto position = [](QStringView status) -> int {
    for (size_t i = 0; i < kitchenPath.size(); ++i) {
      if (kitchenPath[i] == status) return static_cast<int>(i);
    }
    return -1;
  };
  const int from = position(currentStatus);
  const int to = position(newStatus);
  // Strictly greater: "pending" (0) to "ready" (2) may skip a step, "ready" to "ready" is not
  // forward, and an unlisted status gets -1 and fails.
  return from >= 0 && to >= 0 && to > from;
}

}  // namespace orvanta
