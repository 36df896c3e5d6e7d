#pragma once

namespace orvanta {

class ServiceRegistry;

// What the tournaments screen needs, each registered only when missing, so the screen may call it
// at every build: the tournament repository (the data registration) and TournamentsCubit as a new
// holder over it, in its initial state, at every request.
void registerTournamentsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
