#pragma once

#include "core/security/user.h"
#include "features/customers/presentation/screens/customer_profile_dialog.h"
#include "features/customers/presentation/screens/customers_screen.h"

#include <optional>

namespace orvanta {

class ServiceRegistry;

// The customers' registrations, called from the composition root after every data registration,
// are the only customers code that reads the registry: they hand the screens, the profile's parts
// and the customers' widget sources what those are built from.

// The customer screens' side: a new CustomerPickerCubit, CustomersListCubit, CustomerMergeCubit,
// CustomerProfileCubit, OverdueCustomersCubit, DebtAgingCubit, CustomerCreditCubit and
// CustomerMembershipCubit at every request, the credit and membership parts of the profile, the
// picker, credit and approval sources of the customers' widgets, and the page of "/customers".
void registerCustomersPresentationDependencies(ServiceRegistry& registry);

// The loyalty state holder (a new one at every request), the loyalty part of the customer
// profile ("الرصيد والولاء" and "تعديل نقاط الولاء") and the loyalty source of the customers' widgets.
void registerLoyaltyPresentationDependencies(ServiceRegistry& registry);

// Prepaid packages on screen: a new CustomerPackagesCubit and PackageDefinitionsCubit at every
// request, the packages part of the customer profile (the panel, "بيع باقة", refund and reprint),
// the pricing screen's packages tab and the packages source of the customers' widgets.
void registerPackagePresentationDependencies(ServiceRegistry& registry);

// What the page of "/customers" is built from for `user`, and each profile it opens.
[[nodiscard]] CustomersScreen::Inputs customersScreenInputs(ServiceRegistry& registry, std::optional<User> user);
[[nodiscard]] CustomerProfileDialog::Inputs customerProfileInputs(ServiceRegistry& registry);

}  // namespace orvanta
