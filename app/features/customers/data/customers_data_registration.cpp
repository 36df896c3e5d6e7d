/*
 * Tells the service registry how to build the customer feature's data sources, repositories, use
 * cases and settlement correction hooks. One public function runs four groups: the customer
 * register, credit with memberships, loyalty, and packages. Each entry is a factory that fetches
 * its dependencies from the registry when it runs, so the lookups are not made by the code that
 * lists them. AppDatabase, Clock, PrintJobRepository and ReceiptPrintDispatcher are fetched but
 * not registered here, so they must be available by the time a factory needs them.
 */
#include "features/customers/data/customers_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "features/customers/data/datasources/customer_merge_service.h"
#include "features/customers/data/datasources/customers_local_data_source.h"
#include "features/customers/data/repositories/credit_due_dates_repository_impl.h"
#include "features/customers/data/repositories/customer_membership_repository_impl.h"
#include "features/customers/data/repositories/customer_repository_impl.h"
#include "features/customers/data/repositories/loyalty_repository_impl.h"
#include "features/customers/data/repositories/package_receipt_repository.h"
#include "features/customers/data/repositories/package_repository_impl.h"
#include "features/customers/domain/services/loyalty_settlement_correction_hook.h"
#include "features/customers/domain/services/package_settlement_correction_hook.h"
#include "features/customers/domain/usecases/customer_credit_usecases.h"
#include "features/customers/domain/usecases/customer_usecases.h"
#include "features/customers/domain/usecases/loyalty_usecases.h"
#include "features/customers/domain/usecases/membership_usecases.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

namespace orvanta {

namespace {

// Covers use cases whose constructor takes a single shared repository. Repository is the type
// looked up in the registry, and must be named whenever it isn't CustomerRepository. A use case
// with further dependencies needs a factory of its own.
template <class T, class Repository = CustomerRepository>
void registerCustomerUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<T>([](ServiceRegistry& r) { return std::make_shared<T>(r.get<Repository>()); });
}

// The data source and the merge service are separate entries, which the repository's factory
// fetches along with the database and the clock.
void registerCustomerRegister(ServiceRegistry& registry) {
  registry.registerLazySingleton<CustomersLocalDataSource>(
      [](ServiceRegistry& r) { return std::make_shared<CustomersLocalDataSource>(r.get<Clock>()); });
  registry.registerLazySingleton<CustomerMergeService>(
      [](ServiceRegistry& r) { return std::make_shared<CustomerMergeService>(r.get<Clock>()); });
  // Registered under the interface type, which is what the use cases ask for; registering it as
  // CustomerRepositoryImpl would leave their lookups without a match.
  registry.registerLazySingleton<CustomerRepository>([](ServiceRegistry& r) {
    return std::make_shared<CustomerRepositoryImpl>(r.get<AppDatabase>(), r.get<CustomersLocalDataSource>(),
                                                    r.get<CustomerMergeService>(), r.get<Clock>());
  });
  registerCustomerUseCase<SearchCustomers>(registry);
  registerCustomerUseCase<CreateCustomer>(registry);
  registerCustomerUseCase<EditCustomer>(registry);
  registerCustomerUseCase<ArchiveCustomer>(registry);
  registerCustomerUseCase<GetCustomerProfileSummary>(registry);
}

// On-account credit, payment terms, debt aging and memberships.
void registerCustomerCredit(ServiceRegistry& registry) {
  // These four work on CustomerRepository through the template's default, not on the due-dates
  // repository registered below.
  registerCustomerUseCase<GetCustomerCredit>(registry);
  registerCustomerUseCase<GetDebtHistory>(registry);
  registerCustomerUseCase<SetCustomerCreditTerms>(registry);
  registerCustomerUseCase<CollectCustomerDebt>(registry);
  // No use case is registered for this repository here, so its users fetch the interface itself.
  registry.registerLazySingleton<CreditDueDatesRepository>([](ServiceRegistry& r) {
    return std::make_shared<CreditDueDatesRepositoryImpl>(r.get<AppDatabase>(), r.get<Clock>());
  });
  registry.registerLazySingleton<CustomerMembershipRepository>([](ServiceRegistry& r) {
    return std::make_shared<CustomerMembershipRepositoryImpl>(r.get<AppDatabase>(), r.get<Clock>());
  });
  // Without the second template argument these would be handed the CustomerRepository instead of
  // the membership repository.
  registerCustomerUseCase<GetActiveMembership, CustomerMembershipRepository>(registry);
  registerCustomerUseCase<GetMembershipHistory, CustomerMembershipRepository>(registry);
  registerCustomerUseCase<GrantMembership, CustomerMembershipRepository>(registry);
  registerCustomerUseCase<RevokeMembership, CustomerMembershipRepository>(registry);
}

// The five use cases share the one LoyaltyRepository entry. The hook below doesn't go through it
// and is given the database directly.
void registerLoyalty(ServiceRegistry& registry) {
  registry.registerLazySingleton<LoyaltyRepository>([](ServiceRegistry& r) {
    return std::make_shared<LoyaltyRepositoryImpl>(r.get<AppDatabase>(), r.get<Clock>());
  });
  registerCustomerUseCase<GetLoyaltyBalance, LoyaltyRepository>(registry);
  registerCustomerUseCase<GetLoyaltyHistory, LoyaltyRepository>(registry);
  registerCustomerUseCase<GetLoyaltySettings, LoyaltyRepository>(registry);
  registerCustomerUseCase<SetLoyaltySettings, LoyaltyRepository>(registry);
  registerCustomerUseCase<AdjustLoyalty, LoyaltyRepository>(registry);
  // First in the settlement correction hook list; the package hook follows it.
  registry.registerLazySingleton<LoyaltySettlementCorrectionHook>([](ServiceRegistry& r) {
    return std::make_shared<LoyaltySettlementCorrectionHook>(r.get<AppDatabase>());
  });
}

void registerPackages(ServiceRegistry& registry) {
  registry.registerLazySingleton<PackageRepository>(
      [](ServiceRegistry& r) { return std::make_shared<PackageRepositoryImpl>(r.get<AppDatabase>(), r.get<Clock>()); });
  // Registered under its own concrete type. Its factory also draws on the print job repository and
  // the print dispatcher of the receipts feature, so that feature's entries must be present before
  // this one is built.
  registry.registerLazySingleton<PackageReceiptRepository>([](ServiceRegistry& r) {
    return std::make_shared<PackageReceiptRepository>(r.get<AppDatabase>(), r.get<PrintJobRepository>(),
                                                      r.get<ReceiptPrintDispatcher>());
  });
  // An entry of its own type, like the loyalty hook, so registering it doesn't place it in any
  // list; code that assembles the hooks has to fetch both and put loyalty first. Unlike that hook,
  // it also needs the clock.
  registry.registerLazySingleton<PackageSettlementCorrectionHook>([](ServiceRegistry& r) {
    return std::make_shared<PackageSettlementCorrectionHook>(r.get<AppDatabase>(), r.get<Clock>());
  });
}

}  // namespace

// The groups don't fetch anything from each other while registering. A new group in this file has
// to be called here, or its types stay unknown to the registry.
void registerCustomersDataDependencies(ServiceRegistry& registry) {
  registerCustomerRegister(registry);
  registerCustomerCredit(registry);
  registerLoyalty(registry);
  registerPackages(registry);
}

}  // namespace orvanta
