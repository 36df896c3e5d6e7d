#pragma once

#include "core/error/result.h"

#include <QString>

namespace orvanta {

// How a session's bill takes a cafeteria order charged to its tab off again: the whole order, or
// one item of it (the order's other items go on as a new order). The cafeteria implements it and
// registers it; the tab void dialog of the sessions reaches the cafeteria only through it.
// Failures are those of the cafeteria's void use cases.
class TabOrderVoidPort {
 public:
  virtual ~TabOrderVoidPort() = default;

  [[nodiscard]] virtual Future<void> voidTabOrder(const QString& orderId, const QString& reason,
                                                  const QString& employeeId) = 0;
  [[nodiscard]] virtual Future<void> voidTabOrderItem(const QString& orderId, const QString& itemId,
                                                      const QString& reason, const QString& employeeId) = 0;
};

}  // namespace orvanta
