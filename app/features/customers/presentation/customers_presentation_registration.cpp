#include "features/customers/presentation/customers_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/utils/clock.h"
#include "core/widgets/app_page_frame.h"
#include "features/customers/domain/repositories/credit_due_dates_repository.h"
#include "features/customers/domain/usecases/customer_credit_usecases.h"
#include "features/customers/domain/usecases/customer_usecases.h"
#include "features/customers/domain/usecases/membership_usecases.h"
#include "features/customers/presentation/customer_credit_extensions.h"
#include "features/customers/presentation/cubit/credit_cubits.h"
#include "features/customers/presentation/cubit/customer_cubits.h"
#include "features/customers/presentation/cubit/customer_membership_cubit.h"
#include "features/customers/presentation/screens/customers_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

void registerCustomersPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<CustomerPickerCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerPickerCubit>(r.get<SearchCustomers>(), r.get<CreateCustomer>(),
                                                 r.get<GetCustomerProfileSummary>());
  });
  registry.registerFactory<CustomersListCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomersListCubit>(r.get<SearchCustomers>(), r.get<CreateCustomer>(),
                                                r.get<EditCustomer>(), r.get<ArchiveCustomer>());
  });
  registry.registerFactory<CustomerMergeCubit>(
      [](ServiceRegistry& r) { return std::make_shared<CustomerMergeCubit>(r.get<CustomerRepository>()); });
  registry.registerFactory<CustomerProfileCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerProfileCubit>(r.get<GetCustomerProfileSummary>(), CustomerProfileState{});
  });
  // On-account credit, payment terms, debt aging and memberships, and their profile parts.
  registry.registerFactory<OverdueCustomersCubit>([](ServiceRegistry& r) {
    return std::make_shared<OverdueCustomersCubit>(r.get<CreditDueDatesRepository>(), r.get<Clock>());
  });
  registry.registerFactory<DebtAgingCubit>([](ServiceRegistry& r) {
    return std::make_shared<DebtAgingCubit>(r.get<CreditDueDatesRepository>(), r.get<Clock>());
  });
  registry.registerFactory<CustomerCreditCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerCreditCubit>(r.get<CollectCustomerDebt>(), r.get<GetCustomerCredit>(),
                                                 r.get<GetDebtHistory>(), r.get<SetCustomerCreditTerms>());
  });
  registry.registerFactory<CustomerMembershipCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerMembershipCubit>(r.get<GetActiveMembership>(), r.get<GetMembershipHistory>(),
                                                     r.get<GrantMembership>(), r.get<RevokeMembership>(), r.get<Clock>());
  });
  registerCustomerCreditProfileExtensions();
  AppRouter::setPageBuilder(AppRoutes::customers,
                            [](const RouteMatch&, AppRouter& router) { return buildCustomersPage(router); });
}

QWidget* buildCustomersPage(AppRouter& router) {
  ServiceRegistry& registry = ServiceRegistry::instance();
  if (!registry.isRegistered<AuthCubit>() || !registry.isRegistered<CustomersListCubit>()) {
    return placeholderPage(QStringLiteral("customers"));
  }
  auto* page = AppPageFrame::aroundScreen(router, new CustomersScreen(registry.get<AuthCubit>()->state().user));
  page->setObjectName(QStringLiteral("page-customers"));
  return page;
}

}  // namespace orvanta
