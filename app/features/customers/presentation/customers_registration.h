#pragma once

class QWidget;

namespace orvanta {

class AppRouter;
class ServiceRegistry;

// The customer register's objects: CustomersLocalDataSource, CustomerMergeService and
// CustomerRepository (lazy single instances over the registry's database and clock), the five
// customer use cases (lazy single instances), and a new CustomerPickerCubit, CustomersListCubit,
// CustomerMergeCubit and CustomerProfileCubit at every request. Hands the router the page of
// "/customers".
void registerCustomersDependencies(ServiceRegistry& registry);

// The page of "/customers" for the signed-in user.
QWidget* buildCustomersPage(AppRouter& router);

}  // namespace orvanta
