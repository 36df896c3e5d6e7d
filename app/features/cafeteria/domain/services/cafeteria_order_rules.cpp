/*
 * Checks order lines and multiplies their amounts without letting a product wrap.
 */
#include "features/cafeteria/domain/services/cafeteria_order_rules.h"

namespace orvanta {

std::optional<QString> orderLineRefusal(const std::vector<OrderItem>& items) {
  // The quantity is tested first, so a line with quantity 0 and price -5 is refused for its
  // quantity. A price of 0 passes.
  for (const OrderItem& item : items) {
    if (item.quantity < 1) return QStringLiteral("الكمية يجب أن تكون عدداً صحيحاً موجباً: ") + item.productName;
    if (item.unitPrice < 0) return QStringLiteral("سعر المنتج لا يمكن أن يكون سالباً: ") + item.productName;
  }
  return std::nullopt;
}

std::optional<int64_t> checkedLineTotal(int64_t quantity, int64_t unitPrice) {
  int64_t total = 0;
  if (__builtin_mul_overflow(quantity, unitPrice, &total)) return std::nullopt;
  return total;
}

}  // namespace orvanta
