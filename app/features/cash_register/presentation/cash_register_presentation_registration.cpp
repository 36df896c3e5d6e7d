/*
 * Connects the cash register route to the registry: a factory assembles a cubit from six
 * registered use cases, and the route's page builder hands the page such a cubit with the id
 * reported by AuthCubit.
 */
#include "features/cash_register/presentation/cash_register_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "features/cash_register/domain/usecases/cash_register_usecases.h"
#include "features/cash_register/presentation/cubit/cash_register_cubit.h"
#include "features/cash_register/presentation/screens/cash_register_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

void registerCashRegisterPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<CashRegisterCubit>([](ServiceRegistry& r) {
    return std::make_shared<CashRegisterCubit>(CashRegisterCubit::UseCases{
        r.get<OpenShift>(), r.get<CloseShift>(), r.get<RecordExpense>(), r.get<GetShiftSummary>(),
        r.get<GetCashRegisterBalance>(), r.get<GetCurrentShift>()});
  });
  // The builder keeps a reference to the registry, which must therefore outlive it. Cubit and user
  // id are looked up when a page is built, not here.
  AppRouter::setPageBuilder(AppRoutes::cashRegister, [&registry](const RouteMatch&, AppRouter& router) {
    return buildCashRegisterPage(router, registry.get<CashRegisterCubit>(), registry.get<AuthCubit>()->currentUserId());
  });
}

}  // namespace orvanta
