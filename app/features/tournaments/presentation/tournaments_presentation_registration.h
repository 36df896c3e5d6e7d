#pragma once

namespace orvanta {

class ServiceRegistry;

// The tournaments' state holder: TournamentsCubit, a new holder over the tournament repository,
// in its initial state, at every request.
void registerTournamentsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
