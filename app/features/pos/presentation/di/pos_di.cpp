/*
 * Fills a service registry with the pieces the point-of-sale screen resolves, and gives the router
 * a builder for that screen's page. The registered lambdas look up their own parts when they run,
 * so the two registration steps here build no cubit or page themselves.
 */
#include "features/pos/presentation/di/pos_di.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/utils/tax_policy.h"
#include "features/inventory/domain/repositories/inventory_repository.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/pos/data/pos_registration.h"
#include "features/pos/presentation/cubit/pos_cubit.h"
#include "features/pos/presentation/pages/pos_screen.h"
#include "features/pos/presentation/widgets/process_sale_dialog.h"
#include "features/sessions/domain/usecases/session_usecases.h"

namespace orvanta {

namespace {

template <class T>
void overInventoryOnce(ServiceRegistry& registry) {
  // An earlier registration of T stays in place. The repository is looked up inside the lambda
  // below, not during this call.
  if (registry.isRegistered<T>()) return;
  registry.registerLazySingleton<T>([](ServiceRegistry& r) { return std::make_shared<T>(r.get<InventoryRepository>()); });
}

}  // namespace

void registerPosPresentationDependencies(ServiceRegistry& registry) {
  overInventoryOnce<GetProducts>(registry);
  overInventoryOnce<SearchProducts>(registry);
  registerPosCoreDependencies(registry);
  if (!registry.isRegistered<PosCubit>()) {
    registry.registerFactory<PosCubit>([](ServiceRegistry& r) {
      // Without a registered TaxPolicy the cubit starts with a fraction of 0.0.
      const double fraction = r.isRegistered<TaxPolicy>() ? r.get<TaxPolicy>()->storedFraction() : 0.0;
      return std::make_shared<PosCubit>(PosCubit::UseCases{r.get<GetProducts>(), r.get<SearchProducts>(),
                                                           r.get<GetActiveSessions>(), r.get<GetAllResources>()},
                                        fraction);
    });
  }
}

void registerPosPage() {
  AppRouter::setPageBuilder(AppRoutes::pos, [](const RouteMatch&, AppRouter& router) {
    QWidget* page = buildPosPage(router);
    // findChild gives null when the page holds no PosScreen, and the page is then returned
    // unconnected.
    if (auto* screen = page->findChild<PosScreen*>()) connectPosCheckout(screen);
    return page;
  });
}

}  // namespace orvanta
