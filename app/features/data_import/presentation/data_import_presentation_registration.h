#pragma once

namespace orvanta {

class ServiceRegistry;

// The import screen's state holder, a new one per request, reading the signed-in user from the
// authentication state holder at each commit, and the page of "/data-import".
void registerDataImportPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
