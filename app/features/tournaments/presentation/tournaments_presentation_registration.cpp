#include "features/tournaments/presentation/tournaments_presentation_registration.h"

#include "core/di/service_registry.h"
#include "features/tournaments/presentation/cubit/tournaments_cubit.h"

namespace orvanta {

void registerTournamentsPresentationDependencies(ServiceRegistry& registry) {
  if (registry.isRegistered<TournamentsCubit>()) return;
  registry.registerFactory<TournamentsCubit>(
      [](ServiceRegistry& r) { return std::make_shared<TournamentsCubit>(r.get<TournamentRepository>()); });
}

}  // namespace orvanta
