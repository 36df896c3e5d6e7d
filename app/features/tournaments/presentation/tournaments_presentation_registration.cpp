/*
 * Ties the tournaments route to its state: a factory supplies the cubit, and a page builder
 * resolves it together with the auth state's user and builds the screen.
 */
#include "features/tournaments/presentation/tournaments_presentation_registration.h"

#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"
#include "features/tournaments/presentation/screens/tournaments_screen.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

void registerTournamentsPresentationDependencies(ServiceRegistry& registry) {
  registry.registerFactory<TournamentsCubit>(
      [](ServiceRegistry& r) { return std::make_shared<TournamentsCubit>(r.get<TournamentRepository>()); });
  // The lambda keeps a reference to the registry, so the registry must outlive the page builder.
  // The user is read when a page is built, not at registration.
  AppRouter::setPageBuilder(AppRoutes::tournaments, [&registry](const RouteMatch&, AppRouter& router) {
    return buildTournamentsPage(router, registry.get<TournamentsCubit>(), registry.get<AuthCubit>()->state().user);
  });
}

}  // namespace orvanta
