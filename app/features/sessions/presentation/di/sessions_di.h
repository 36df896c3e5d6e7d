#pragma once

namespace orvanta {

class ServiceRegistry;

// The sessions screens' use cases and state holders, each registered only when the registry has
// none yet (so calling it again registers nothing), and the page of "/sessions". The state
// holders are new at every request; the use cases are lazy single instances over the session
// repository of the core registration.
void registerSessionsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
