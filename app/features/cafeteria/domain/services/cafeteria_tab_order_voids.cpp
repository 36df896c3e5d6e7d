/*
 * Passes the session bill's void requests on to the cafeteria's two void use cases. It checks
 * nothing itself, since the use cases refuse blank input and trim the rest.
 */
#include "features/cafeteria/domain/services/cafeteria_tab_order_voids.h"

#include "core/error/future_result.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"

namespace orvanta {

CafeteriaTabOrderVoids::CafeteriaTabOrderVoids(std::shared_ptr<VoidTabOrder> voidTabOrder,
                                               std::shared_ptr<VoidTabOrderItem> voidTabOrderItem)
    : voidTabOrder_(std::move(voidTabOrder)), voidTabOrderItem_(std::move(voidTabOrderItem)) {}

Future<void> CafeteriaTabOrderVoids::voidTabOrder(const QString& orderId, const QString& reason,
                                                  const QString& employeeId) {
  // The braces fill VoidTabOrderParams by position, so this order must follow its fields.
  return voidTabOrder_->call({orderId, reason, employeeId});
}

Future<void> CafeteriaTabOrderVoids::voidTabOrderItem(const QString& orderId, const QString& itemId,
                                                      const QString& reason, const QString& employeeId) {
  // Drops the replacement order. An empty optional, which means the voided line was the last, is a
  // success as well.
  return thenResult(voidTabOrderItem_->call({orderId, itemId, reason, employeeId}),
                    [](std::optional<CafeteriaOrder>) { return readyResult(Result<void>::ok()); });
}

}  // namespace orvanta
