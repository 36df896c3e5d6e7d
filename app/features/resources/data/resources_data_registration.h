#pragma once

namespace orvanta {

class ServiceRegistry;

// The objects of resources, pricing options and activities, once, as lazy single instances in
// their fixed order: the two data sources, the audit writer, the activity repository and its use
// cases, GetResourcePricingOptions, the resource and pricing repositories and their use cases.
// Needs the database and the Clock; uses the registered ManagedMediaStore when there is one.
void registerResourcesDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
