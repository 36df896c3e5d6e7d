#include "features/cafeteria/presentation/cafeteria_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/utils/clock.h"
#include "features/cafeteria/data/cafeteria_registration.h"
#include "features/cafeteria/presentation/cubit/cafeteria_cubit.h"
#include "features/cafeteria/presentation/screens/cafeteria_screen.h"
#include "features/inventory/domain/repositories/inventory_repository.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/sessions/domain/usecases/session_usecases.h"

namespace orvanta {

void registerCafeteriaPresentationDependencies(ServiceRegistry& registry) {
  registerCafeteriaCoreDependencies(registry);
  if (!registry.isRegistered<GetProducts>()) {
    registry.registerLazySingleton<GetProducts>(
        [](ServiceRegistry& r) { return std::make_shared<GetProducts>(r.get<InventoryRepository>()); });
  }
  if (!registry.isRegistered<CafeteriaCubit>()) {
    registry.registerFactory<CafeteriaCubit>([](ServiceRegistry& r) {
      return std::make_shared<CafeteriaCubit>(
          CafeteriaCubit::UseCases{r.get<CompleteOrder>(), r.get<GetActiveOrders>(), r.get<GetActiveSessions>(),
                                   r.get<GetAllResources>(), r.get<GetOrderHistory>(), r.get<LinkOrderToSession>(),
                                   r.get<UpdateOrderStatus>()},
          r.isRegistered<Clock>() ? r.get<Clock>() : nullptr);
    });
  }
  AppRouter::setPageBuilder(AppRoutes::cafeteria,
                            [](const RouteMatch&, AppRouter& router) { return buildCafeteriaPage(router); });
}

}  // namespace orvanta
