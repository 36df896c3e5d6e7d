/*
 * Connects the point-of-sale and returns pages to the service registry and the router. The
 * registry gets a recipe for the sale cubit, while the two page builders fetch user, cubit and
 * receipt dispatcher when a page is built. Each page therefore starts from the sign-in and
 * settings of that moment. Services fetched without an isRegistered check have to be registered
 * before a page is opened.
 */
#include "features/pos/presentation/pos_presentation_registration.h"

#include "core/config/preferences_store.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/security/user_role.h"
#include "core/services/running_sessions_source.h"
#include "core/utils/clock.h"
#include "core/utils/tax_policy.h"
#include "core/widgets/app_page_frame.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/pos/domain/repositories/pos_repository.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/pos/presentation/cubit/pos_cubit.h"
#include "features/pos/presentation/cubit/returns_cubit.h"
#include "features/pos/presentation/pages/pos_screen.h"
#include "features/pos/presentation/screens/returns_screen.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

namespace {

// The dispatcher that tells a screen how its receipt printed; none where printing is not set up.
std::shared_ptr<ReceiptPrintDispatcher> receiptsOf(ServiceRegistry& r) {
  return r.isRegistered<ReceiptPrintDispatcher>() ? r.get<ReceiptPrintDispatcher>() : nullptr;
}

QWidget* buildReturnsPage(AppRouter& router, ServiceRegistry& r) {
  ReturnsCubit::Dependencies deps;
  deps.getSaleById = r.get<GetSaleById>();
  deps.processReturn = r.get<ProcessReturn>();
  deps.repository = r.get<POSRepository>();
  deps.clock = r.get<Clock>();
  // With nobody signed in, userId and role keep their default values and the page is still built.
  if (const auto& user = r.get<AuthCubit>()->state().user) {
    deps.userId = user->id;
    deps.role = userRoleName(user->role);
  }
  // A preference that was never stored counts as false, so employee returns have to be switched on
  // explicitly.
  deps.allowEmployeeReturns = r.get<PreferencesStore>()->getBool(QStringLiteral("returns.allowEmployeeReturns")).value_or(false);
  std::function<void()> back;
  // back stays empty when the router has nothing to pop; this is settled once, as the page is
  // built.
  if (router.canPop()) back = [&router] { router.pop(); };
  auto* screen = new ReturnsScreen(std::make_shared<ReturnsCubit>(std::move(deps)), std::move(back),
                                   receiptsOf(r));
  QWidget* page = AppPageFrame::aroundScreen(router, screen);
  page->setObjectName(QStringLiteral("page-returns"));
  return page;
}

}  // namespace

void registerPosPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<PosCubit>([](ServiceRegistry& r) {
    return std::make_shared<PosCubit>(
        PosCubit::UseCases{r.get<GetProducts>(), r.get<SearchProducts>(), r.get<RunningSessionsSource>(),
                           r.get<ProcessSale>()},
        r.get<TaxPolicy>()->storedFraction());
  });
  // Both builders keep a reference to the registry, which must outlive every later page build. The
  // user is copied into the page, so a page already open keeps the one it was built with.
  AppRouter::setPageBuilder(AppRoutes::pos, [&registry](const RouteMatch&, AppRouter& router) {
    return buildPosPage(router, registry.get<PosCubit>(), registry.get<AuthCubit>()->state().user,
                        receiptsOf(registry));
  });
  AppRouter::setPageBuilder(AppRoutes::returns, [&registry](const RouteMatch&, AppRouter& router) {
    return buildReturnsPage(router, registry);
  });
}

}  // namespace orvanta
