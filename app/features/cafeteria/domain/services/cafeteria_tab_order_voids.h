#pragma once

#include "features/sessions/domain/repositories/tab_order_void_port.h"

#include <memory>

namespace orvanta {

class VoidTabOrder;
class VoidTabOrderItem;

// The cafeteria's side of the sessions' tab order port, over its two void use cases.
class CafeteriaTabOrderVoids : public TabOrderVoidPort {
 public:
  CafeteriaTabOrderVoids(std::shared_ptr<VoidTabOrder> voidTabOrder, std::shared_ptr<VoidTabOrderItem> voidTabOrderItem);

  Future<void> voidTabOrder(const QString& orderId, const QString& reason, const QString& employeeId) override;
  // The replacement order the use case answers is not needed by the bill.
  Future<void> voidTabOrderItem(const QString& orderId, const QString& itemId, const QString& reason,
                                const QString& employeeId) override;

 private:
  std::shared_ptr<VoidTabOrder> voidTabOrder_;
  std::shared_ptr<VoidTabOrderItem> voidTabOrderItem_;
};

}  // namespace orvanta
