/*
 * Wires the tournaments screen's dependencies, the repository ahead of the cubit factory, which
 * resolves TournamentRepository from the registry whenever a cubit is requested.
 */
#include "features/tournaments/presentation/di/tournaments_di.h"

#include "core/di/service_registry.h"
#include "features/tournaments/data/tournaments_registration.h"
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"

namespace orvanta {

void registerTournamentsPresentationDependencies(ServiceRegistry& registry) {
  registerTournamentsCoreDependencies(registry);
  // Keeps an existing registration on repeated calls.
  if (registry.isRegistered<TournamentsCubit>()) return;
  registry.registerFactory<TournamentsCubit>(
      [](ServiceRegistry& r) { return std::make_shared<TournamentsCubit>(r.get<TournamentRepository>()); });
}

}  // namespace orvanta
