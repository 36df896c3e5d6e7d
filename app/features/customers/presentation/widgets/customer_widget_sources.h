#pragma once

#include <functional>
#include <memory>

namespace orvanta {

class AuthenticateUser;
class CustomerCreditCubit;
class CustomerPickerCubit;
class LoyaltyCubit;
class PackageRepository;

// What the customers' pieces that other features' screens place are built from: the customer
// picker, the credit strip and the approval of an amount above the limit in a checkout, the
// loyalty block of a checkout and the loyalty part of the settings, and the packages' notices
// after a settlement reversal. The screens that place them know nothing of what they need, so
// the customers' registrations fill these sources once, from the composition root. A source left
// empty is a part no registration brought; each piece says what it does without it.
struct CustomerWidgetSources {
  std::function<std::shared_ptr<CustomerPickerCubit>()> newPickerCubit;
  std::function<std::shared_ptr<CustomerCreditCubit>()> newCreditCubit;
  std::function<std::shared_ptr<LoyaltyCubit>()> newLoyaltyCubit;
  std::function<std::shared_ptr<AuthenticateUser>()> authenticateUser;
  std::function<std::shared_ptr<PackageRepository>()> packages;
};

// The sources the registrations filled; all empty before. User-interface thread only. A test that
// fills them (directly or through a registration) empties them again when it is done (`= {}`).
[[nodiscard]] CustomerWidgetSources& customerWidgetSources();

}  // namespace orvanta
