#pragma once

#include "features/cafeteria/domain/entities/cafeteria_order.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// The message refusing the first line below one unit ("الكمية يجب أن تكون عدداً صحيحاً موجباً: "
// + name) or below a zero unit price ("سعر المنتج لا يمكن أن يكون سالباً: " + name); none when
// every line is sound. Shared by the creation use case and the data source, so neither lets a
// line through that the stock engine would drop or that would pay the customer.
[[nodiscard]] std::optional<QString> orderLineRefusal(const std::vector<OrderItem>& items);

// quantity × unit price, or none when it leaves 64 bits.
[[nodiscard]] std::optional<int64_t> checkedLineTotal(int64_t quantity, int64_t unitPrice);

}  // namespace orvanta
