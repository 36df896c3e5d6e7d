#include "features/customers/domain/entities/customer_credit.h"

#include <algorithm>

namespace orvanta {

CustomerCreditFigures CustomerCreditFigures::of(const QString& customerId, bool creditEnabled, int64_t creditLimit,
                                                int64_t currentDebt) {
  int64_t available = 0;
  if (creditEnabled) {
    // A credit balance (negative debt) can push limit − debt past 64 bits only in theory; clamp.
    const __int128 room = static_cast<__int128>(creditLimit) - currentDebt;
    available = room <= 0 ? 0 : static_cast<int64_t>(std::min<__int128>(room, INT64_MAX));
  }
  return {customerId, creditEnabled, creditLimit, currentDebt, available};
}

}  // namespace orvanta
