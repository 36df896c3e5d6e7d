#pragma once

namespace orvanta {

class ServiceRegistry;

// The inventory screen's side: a new InventoryCubit on every request and the page of
// "/inventory".
void registerInventoryPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
