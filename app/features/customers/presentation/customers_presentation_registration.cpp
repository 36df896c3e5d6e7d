/*
 * Connects the customers' screens to the service registry: it registers cubit factories and hands
 * lookups to the profile extensions, the shared widget sources and the router. Most lookups
 * resolve only when called, so the services behind them may be registered later, but those made by
 * customersLookupIfRegistered are decided during registration. The stored lambdas hold the
 * registry by reference, so it must outlive the pages, profiles and widgets that use them. The
 * loyalty and package registrations fill further fields of the same widget sources object.
 */
#include "features/customers/presentation/customers_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/utils/clock.h"
#include "core/widgets/app_page_frame.h"
#include "features/customers/data/repositories/package_receipt_repository.h"
#include "features/customers/domain/repositories/credit_due_dates_repository.h"
#include "features/customers/domain/repositories/loyalty_repository.h"
#include "features/customers/domain/repositories/package_repository.h"
#include "features/customers/domain/usecases/customer_credit_usecases.h"
#include "features/customers/domain/usecases/customer_usecases.h"
#include "features/customers/domain/usecases/membership_usecases.h"
#include "features/customers/presentation/customer_credit_extensions.h"
#include "features/customers/presentation/cubit/credit_cubits.h"
#include "features/customers/presentation/cubit/customer_cubits.h"
#include "features/customers/presentation/cubit/customer_membership_cubit.h"
#include "features/customers/presentation/cubit/loyalty_cubit.h"
#include "features/customers/presentation/cubit/package_cubits.h"
#include "features/customers/presentation/loyalty_extensions.h"
#include "features/customers/presentation/package_extensions.h"
#include "features/customers/presentation/widgets/customer_widget_sources.h"
#include "features/resources/domain/usecases/pricing_plan_usecases.h"
#include "features/resources/presentation/widgets/packages_tab.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

namespace {

// A step that asks the registry for a new T (or T's single instance) each time it runs.
template <class T>
std::function<std::shared_ptr<T>()> customersLookup(ServiceRegistry& registry) {
  // Nothing is resolved here; get runs at each call, so a factory type gives each caller its own
  // cubit.
  return [&registry] { return registry.get<T>(); };
}

// The same for what another feature's registration brings, when it ran before this one; none
// otherwise.
template <class T>
std::function<std::shared_ptr<T>()> customersLookupIfRegistered(ServiceRegistry& registry) {
  // Tested once, during registration: a T registered afterwards is not picked up, and the returned
  // function stays empty.
  if (!registry.isRegistered<T>()) return {};
  return customersLookup<T>(registry);
}

QWidget* buildCustomersPage(AppRouter& router, ServiceRegistry& registry) {
  // Checked when the page is built, not during registration, so an AuthCubit registered after this
  // feature still counts.
  if (!registry.isRegistered<AuthCubit>() || !registry.isRegistered<CustomersListCubit>()) {
    return placeholderPage(QStringLiteral("customers"));
  }
  // The user is read from the auth state once, here; the screen gets that value and not the cubit.
  auto* page = AppPageFrame::aroundScreen(
      router, new CustomersScreen(customersScreenInputs(registry, registry.get<AuthCubit>()->state().user)));
  page->setObjectName(QStringLiteral("page-customers"));
  return page;
}

}  // namespace

void registerCustomersPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<CustomerPickerCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerPickerCubit>(r.get<SearchCustomers>(), r.get<CreateCustomer>(),
                                                 r.get<GetCustomerProfileSummary>());
  });
  registry.registerFactory<CustomersListCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomersListCubit>(r.get<SearchCustomers>(), r.get<CreateCustomer>(),
                                                r.get<EditCustomer>(), r.get<ArchiveCustomer>());
  });
  // Takes the repository itself, where the neighbouring customer cubits take use cases.
  registry.registerFactory<CustomerMergeCubit>(
      [](ServiceRegistry& r) { return std::make_shared<CustomerMergeCubit>(r.get<CustomerRepository>()); });
  // Starts from a default state; the factory doesn't know which customer will be shown.
  registry.registerFactory<CustomerProfileCubit>([](ServiceRegistry& r) {
    return std::make_shared<CustomerProfileCubit>(r.get<GetCustomerProfileSummary>(), CustomerProfileState{});
  });
  // On-account credit, payment terms, debt aging and memberships, and their profile parts.
  registry.registerFactory<OverdueCustomersCubit>([](ServiceRegistry& r) {
    return std::make_shared<OverdueCustomersCubit>(r.get<CreditDueDatesRepository>(), r.get<Clock>());
  });
  // Shares the repository type and the Clock with OverdueCustomersCubit, so both measure due dates
  // against the same registered time source.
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
  // The order follows the fields of CreditProfileSources: credit, aging, membership. The element
  // types differ, so a swapped pair does not compile.
  registerCustomerCreditProfileExtensions({customersLookup<CustomerCreditCubit>(registry),
                                           customersLookup<DebtAgingCubit>(registry),
                                           customersLookup<CustomerMembershipCubit>(registry)});
  // Bound as a reference on purpose: a copy would take the assignments below and leave the shared
  // object unchanged.
  CustomerWidgetSources& widgets = customerWidgetSources();
  widgets.newPickerCubit = customersLookup<CustomerPickerCubit>(registry);
  widgets.newCreditCubit = customersLookup<CustomerCreditCubit>(registry);
  widgets.authenticateUser = customersLookupIfRegistered<AuthenticateUser>(registry);
  // The builder outlives this call and reaches the registry only through the captured reference.
  AppRouter::setPageBuilder(AppRoutes::customers, [&registry](const RouteMatch&, AppRouter& router) {
    return buildCustomersPage(router, registry);
  });
}

void registerLoyaltyPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<LoyaltyCubit>(
      [](ServiceRegistry& r) { return std::make_shared<LoyaltyCubit>(r.get<LoyaltyRepository>()); });
  // The profile and the widgets get separate lookups of a factory type, so each works on its own
  // LoyaltyCubit and a load in one doesn't supersede a load in the other.
  registerLoyaltyProfileExtension(customersLookup<LoyaltyCubit>(registry));
  customerWidgetSources().newLoyaltyCubit = customersLookup<LoyaltyCubit>(registry);
}

void registerPackagePresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<CustomerPackagesCubit>(
      [](ServiceRegistry& r) { return std::make_shared<CustomerPackagesCubit>(r.get<PackageRepository>()); });
  registry.registerFactory<PackageDefinitionsCubit>(
      [](ServiceRegistry& r) { return std::make_shared<PackageDefinitionsCubit>(r.get<PackageRepository>()); });
  // Registered as an instance so that the pricing side can take the tab source from the registry,
  // without knowing the cubit behind it.
  registry.registerSingleton<PackagesTabSource>(
      pricingPackagesTabSource(customersLookup<PackageDefinitionsCubit>(registry)));
  PackageProfileSources profile;
  profile.newCubit = customersLookup<CustomerPackagesCubit>(registry);
  // Pricing plans, receipts and authentication may be absent; their fields are then empty
  // functions, which must be tested before a call.
  profile.pricingPlans = customersLookupIfRegistered<GetPricingPlans>(registry);
  profile.printing.receipts = customersLookupIfRegistered<PackageReceiptRepository>(registry);
  // The receipt is printed for whoever is signed in when it is printed.
  if (registry.isRegistered<AuthCubit>()) {
    // Set only if AuthCubit is registered by now. It reads the state again at each call, so a
    // change of user is noticed; with nobody signed in it gives an empty id.
    profile.printing.signedInUserId = [&registry] {
      const auto& user = registry.get<AuthCubit>()->state().user;
      return user ? user->id : QString();
    };
  }
  profile.authenticateUser = customersLookupIfRegistered<AuthenticateUser>(registry);
  registerPackagesProfileExtension(std::move(profile));
  // This source hands out the repository, not a cubit, so its users get no shared state to watch.
  customerWidgetSources().packages = customersLookup<PackageRepository>(registry);
}

CustomersScreen::Inputs customersScreenInputs(ServiceRegistry& registry, std::optional<User> user) {
  CustomersScreen::Inputs inputs;
  // Without a user no list cubit is created and inputs.cubit keeps its default. The test has to
  // come before the move below, after which user's content is no longer reliable.
  if (user) inputs.cubit = registry.get<CustomersListCubit>();
  inputs.user = std::move(user);
  inputs.newOverdue = customersLookup<OverdueCustomersCubit>(registry);
  // Deferred, so each profile opened from the page gets new inputs with its own
  // CustomerProfileCubit.
  inputs.newProfile = [&registry] { return customerProfileInputs(registry); };
  return inputs;
}

// The profile cubit is created right away, while the merge cubit is only made when its lookup is
// called.
CustomerProfileDialog::Inputs customerProfileInputs(ServiceRegistry& registry) {
  return {registry.get<CustomerProfileCubit>(), customersLookup<CustomerMergeCubit>(registry)};
}

}  // namespace orvanta
