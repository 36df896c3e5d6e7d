#pragma once

class QWidget;

namespace orvanta {

class AppRouter;
class ServiceRegistry;

// The customer screens' side: a new CustomerPickerCubit, CustomersListCubit, CustomerMergeCubit,
// CustomerProfileCubit, OverdueCustomersCubit, DebtAgingCubit, CustomerCreditCubit and
// CustomerMembershipCubit at every request, the credit and membership parts of the profile, and
// the page of "/customers". The loyalty and package parts register on their own
// (registerLoyaltyPresentationDependencies, registerPackagePresentationDependencies).
void registerCustomersPresentationDependencies(ServiceRegistry& registry);

// The page of "/customers" for the signed-in user.
QWidget* buildCustomersPage(AppRouter& router);

}  // namespace orvanta
