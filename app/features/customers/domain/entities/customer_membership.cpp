/*
 * Tests a membership's active window and computes its discount.
 */
#include "features/customers/domain/entities/customer_membership.h"

namespace orvanta {

bool CustomerMembership::isActiveAt(const DateTime& moment) const {
  return !revokedAt && !(moment < startsAt) && moment < expiresAt;
}

int64_t CustomerMembership::discountOn(int64_t amount, int64_t percent) {
  if (amount <= 0 || percent <= 0) return 0;
  // The 128-bit product cannot overflow; 999 at 15 percent gives 149.
  return static_cast<int64_t>(static_cast<__int128>(amount) * percent / 100);
}

}  // namespace orvanta
