#pragma once

namespace orvanta {

class ServiceRegistry;

// The setup progress service and the diagnostics collector, each one shared instance made on
// first use.
void registerSettingsDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
