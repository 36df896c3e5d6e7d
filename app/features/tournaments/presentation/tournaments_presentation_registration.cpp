#include "features/tournaments/presentation/tournaments_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"
#include "features/tournaments/presentation/screens/tournaments_screen.h"

namespace orvanta {

void registerTournamentsPresentationDependencies(ServiceRegistry& registry) {
  if (!registry.isRegistered<TournamentsCubit>()) {
    registry.registerFactory<TournamentsCubit>(
        [](ServiceRegistry& r) { return std::make_shared<TournamentsCubit>(r.get<TournamentRepository>()); });
  }
  AppRouter::setPageBuilder(AppRoutes::tournaments,
                            [](const RouteMatch&, AppRouter& router) { return buildTournamentsPage(router); });
}

}  // namespace orvanta
