#pragma once

#include <functional>
#include <memory>

namespace orvanta {

class LoyaltyCubit;

// Hands the loyalty part to the customer profile ("الرصيد والولاء" and "تعديل نقاط الولاء"), over a
// new state holder from `newCubit` for each profile.
void registerLoyaltyProfileExtension(std::function<std::shared_ptr<LoyaltyCubit>()> newCubit);

}  // namespace orvanta
