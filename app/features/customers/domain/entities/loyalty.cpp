/*
 * Works out a redemption's discount in whole points.
 */
#include "features/customers/domain/entities/loyalty.h"

#include <algorithm>

namespace orvanta {

int64_t LoyaltyRedemption::discountForBill(int64_t bill) const {
  if (pointValuePiastres < 1) return 0;
  const int64_t fitting = std::max<int64_t>(bill, 0) / pointValuePiastres;
  // At 50 a point, 10 points on a bill of 270 take 250; capping before multiplying prevents
  // overflow.
  return pointValuePiastres * std::min(std::max<int64_t>(points, 0), fitting);
}

}  // namespace orvanta
