#pragma once

#include <functional>
#include <memory>

namespace orvanta {

class CustomerCreditCubit;
class CustomerMembershipCubit;
class DebtAgingCubit;

// What the credit and membership parts of a profile build their state holders from, a new one
// for each profile; an empty source leaves its part out.
struct CreditProfileSources {
  std::function<std::shared_ptr<CustomerCreditCubit>()> newCredit;
  std::function<std::shared_ptr<DebtAgingCubit>()> newAging;
  std::function<std::shared_ptr<CustomerMembershipCubit>()> newMembership;
};

// Hands the credit and membership parts to the customer profile: the credit figures, history and
// debt aging with "تحصيل دين" and "إعدادات الآجل", and the membership panel.
void registerCustomerCreditProfileExtensions(CreditProfileSources sources);

}  // namespace orvanta
