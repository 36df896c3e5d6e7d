/*
 * Connects the dashboard's screen to the application: how a cubit is put together from registered
 * use cases, and which widget the dashboard route shows. The page builder asks the registry for a
 * cubit on each build, so every page has its own state and load numbers.
 */
#include "features/dashboard/presentation/dashboard_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/navigation/sign_in_state.h"
#include "core/utils/clock.h"
#include "features/dashboard/domain/usecases/count_cafeteria_orders_on_day.h"
#include "features/dashboard/presentation/cubit/dashboard_cubit.h"
#include "features/dashboard/presentation/screens/dashboard_screen.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/reports/domain/usecases/report_usecases.h"
#include "features/sessions/domain/usecases/session_usecases.h"

namespace orvanta {

void registerDashboardPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<DashboardCubit>([](ServiceRegistry& r) {
    std::shared_ptr<const Clock> clock = r.get<Clock>();
    // Sources is filled by position, so these arguments must stay in the order of its fields.
    return std::make_shared<DashboardCubit>(DashboardCubit::Sources{
        r.get<GetActiveSessions>(), r.get<GetAllResources>(), r.get<CountCafeteriaOrdersOnDay>(),
        r.get<GetLowStockProducts>(), r.get<GenerateProfitLossReport>(),
        [signIn = r.get<SignInStateSource>()]() -> std::optional<User> { return signIn->signInState().user; },
        clock});
  });
  // The builder holds the registry by reference and resolves from it later, so the registry must
  // outlive the route table's use of it.
  AppRouter::setPageBuilder(AppRoutes::dashboard, [&registry](const RouteMatch&, AppRouter& router) {
    return buildDashboardPage(router, registry.get<DashboardCubit>(), registry.get<Clock>());
  });
}

}  // namespace orvanta
