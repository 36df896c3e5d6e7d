/*
 * Registers the customers feature from storage to page: data source, merge service, repositories,
 * use cases, cubits and the page builder. Services and use cases are lazy singletons shared by
 * those who ask, while cubits come from factories so that each requester has its own state. The
 * lambdas resolve their dependencies when they run, so the order of registration in here is free,
 * but AppDatabase and Clock, which are not registered here, must be present before the first
 * object that needs them is requested.
 */
#include "features/customers/presentation/customers_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/widgets/app_page_frame.h"
#include "core/utils/clock.h"
#include "features/customers/data/datasources/customer_merge_service.h"
#include "features/customers/data/datasources/customers_local_data_source.h"
#include "features/customers/data/repositories/credit_due_dates_repository_impl.h"
#include "features/customers/data/repositories/customer_membership_repository_impl.h"
#include "features/customers/data/repositories/customer_repository_impl.h"
#include "features/customers/domain/usecases/customer_credit_usecases.h"
#include "features/customers/domain/usecases/membership_usecases.h"
#include "features/customers/presentation/customer_credit_extensions.h"
#include "features/customers/presentation/cubit/credit_cubits.h"
#include "features/customers/presentation/cubit/customer_membership_cubit.h"
#include "features/customers/domain/usecases/customer_usecases.h"
#include "features/customers/presentation/cubit/customer_cubits.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

namespace {

// Registers a use case whose constructor takes one shared repository. The repository defaults to
// CustomerRepository; a use case built on another one has to name it as the second argument.
template <class T, class Repository = CustomerRepository>
void registerCustomerUseCase(ServiceRegistry& registry) {
  // r.get<Repository>() runs when T is first built, so T may be registered before its repository.
  registry.registerLazySingleton<T>([](ServiceRegistry& r) { return std::make_shared<T>(r.get<Repository>()); });
}

// On-account credit, payment terms, debt aging and memberships, and their profile parts.
void registerCustomerCreditDependencies(ServiceRegistry& registry) {
  // These four work on CustomerRepository, the template's default, which
  // registerCustomersDependencies registers before it calls this function.
  registerCustomerUseCase<GetCustomerCredit>(registry);
  registerCustomerUseCase<GetDebtHistory>(registry);
  registerCustomerUseCase<SetCustomerCreditTerms>(registry);
  registerCustomerUseCase<CollectCustomerDebt>(registry);
  // Registered under the interface, so the cubits below ask for CreditDueDatesRepository and don't
  // depend on the implementation class.
  registry.registerLazySingleton<CreditDueDatesRepository>([](ServiceRegistry& r) {
    return std::make_shared<CreditDueDatesRepositoryImpl>(r.get<AppDatabase>(), r.get<Clock>());
  });
  registry.registerLazySingleton<CustomerMembershipRepository>([](ServiceRegistry& r) {
    return std::make_shared<CustomerMembershipRepositoryImpl>(r.get<AppDatabase>(), r.get<Clock>());
  });
  // The membership use cases need the second argument; without it they would be handed a
  // CustomerRepository.
  registerCustomerUseCase<GetActiveMembership, CustomerMembershipRepository>(registry);
  registerCustomerUseCase<GetMembershipHistory, CustomerMembershipRepository>(registry);
  registerCustomerUseCase<GrantMembership, CustomerMembershipRepository>(registry);
  registerCustomerUseCase<RevokeMembership, CustomerMembershipRepository>(registry);
  // A factory, not a singleton: the cubit carries the state of one view, and a shared one would
  // let a load in one view replace what another shows.
  registry.registerFactory<OverdueCustomersCubit>([](ServiceRegistry& r) {
    return std::make_shared<OverdueCustomersCubit>(r.get<CreditDueDatesRepository>(), r.get<Clock>());
  });
  registry.registerFactory<DebtAgingCubit>([](ServiceRegistry& r) {
    return std::make_shared<DebtAgingCubit>(r.get<CreditDueDatesRepository>(), r.get<Clock>());
  });
  // The argument order has to match the constructor: collect, read credit, read history, set
  // terms.
  registry.registerFactory<CustomerCreditCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerCreditCubit>(r.get<CollectCustomerDebt>(), r.get<GetCustomerCredit>(),
                                                 r.get<GetDebtHistory>(), r.get<SetCustomerCreditTerms>());
  });
  // The use cases behind it are shared singletons, while the cubit is new at each request, so two
  // open profiles don't see each other's membership state.
  registry.registerFactory<CustomerMembershipCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerMembershipCubit>(r.get<GetActiveMembership>(), r.get<GetMembershipHistory>(),
                                                     r.get<GrantMembership>(), r.get<RevokeMembership>(), r.get<Clock>());
  });
  registerCustomerCreditProfileExtensions();
}

}  // namespace

void registerCustomersDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<CustomersLocalDataSource>(
      [](ServiceRegistry& r) { return std::make_shared<CustomersLocalDataSource>(r.get<Clock>()); });
  registry.registerLazySingleton<CustomerMergeService>(
      [](ServiceRegistry& r) { return std::make_shared<CustomerMergeService>(r.get<Clock>()); });
  // Brings together the database, the data source, the merge service and the clock. Being a single
  // instance, it is the same repository for the use cases and for CustomerMergeCubit.
  registry.registerLazySingleton<CustomerRepository>([](ServiceRegistry& r) {
    return std::make_shared<CustomerRepositoryImpl>(r.get<AppDatabase>(), r.get<CustomersLocalDataSource>(),
                                                    r.get<CustomerMergeService>(), r.get<Clock>());
  });
  registerCustomerUseCase<SearchCustomers>(registry);
  registerCustomerUseCase<CreateCustomer>(registry);
  registerCustomerUseCase<EditCustomer>(registry);
  registerCustomerUseCase<ArchiveCustomer>(registry);
  registerCustomerUseCase<GetCustomerProfileSummary>(registry);
  // Needs the profile summary use case besides search and create, so the three must be registered
  // by the time a picker is requested.
  registry.registerFactory<CustomerPickerCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerPickerCubit>(r.get<SearchCustomers>(), r.get<CreateCustomer>(),
                                                 r.get<GetCustomerProfileSummary>());
  });
  registry.registerFactory<CustomersListCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomersListCubit>(r.get<SearchCustomers>(), r.get<CreateCustomer>(),
                                                r.get<EditCustomer>(), r.get<ArchiveCustomer>());
  });
  // Goes to the repository directly; there is no use case between them.
  registry.registerFactory<CustomerMergeCubit>(
      [](ServiceRegistry& r) { return std::make_shared<CustomerMergeCubit>(r.get<CustomerRepository>()); });
  registry.registerFactory<CustomerProfileCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerProfileCubit>(r.get<GetCustomerProfileSummary>(), CustomerProfileState{});
  });
  registerCustomerCreditDependencies(registry);

  // The lambda captures nothing, so the registry passed to this function doesn't reach the page;
  // buildCustomersPage finds one itself.
  AppRouter::setPageBuilder(AppRoutes::customers,
                            [](const RouteMatch&, AppRouter& router) { return buildCustomersPage(router); });
}

// Reads ServiceRegistry::instance(), so the page finds AuthCubit and CustomersListCubit only if
// they were registered in that instance. If either is absent the route still shows a placeholder
// page instead of failing in get.
QWidget* buildCustomersPage(AppRouter& router) {
  ServiceRegistry& registry = ServiceRegistry::instance();
  if (!registry.isRegistered<AuthCubit>() || !registry.isRegistered<CustomersListCubit>()) {
    return placeholderPage(QStringLiteral("customers"));
  }
  // Passes the user as signed in at this moment; a later change of user does not reach the screen
  // through this argument.
  auto* page = AppPageFrame::aroundScreen(router, new CustomersScreen(registry.get<AuthCubit>()->state().user));
  // A fixed object name lets findChild and style sheets address the page.
  page->setObjectName(QStringLiteral("page-customers"));
  return page;
}

}  // namespace orvanta
