#pragma once

namespace orvanta {

class ServiceRegistry;

// The tournaments' data side: TournamentRepository as a lazily created single instance over the
// database, the audit logger and the clock.
void registerTournamentsDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
