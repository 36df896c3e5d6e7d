#pragma once

namespace orvanta {

class ServiceRegistry;

// The objects of resources, pricing options and activities, once, as lazy single instances in
// their fixed order: the two data sources, the audit writer, the activity repository and its use
// cases, GetResourcePricingOptions, the resource and pricing repositories and their use cases.
// A new ResourcesCubit at every request. Hands the router the page of "/resource-management".
// Needs the database and the Clock; uses the registered ManagedMediaStore when there is one.
void registerResourcesDependencies(ServiceRegistry& registry);

}  // namespace orvanta
