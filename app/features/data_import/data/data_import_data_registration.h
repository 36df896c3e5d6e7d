#pragma once

namespace orvanta {

class ServiceRegistry;

// The import repository over its three entity handlers, registered once. The inventory
// repository, the customers data source and the resource repository it builds on are looked up
// when the repository is first used.
void registerDataImportDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
