#pragma once

namespace orvanta {

class ServiceRegistry;

// The point of sale's screen side: GetProducts and SearchProducts over the inventory
// repository, the sale and return use cases, and a new PosCubit on every request (with the tax
// fraction stored at that moment). Only what is missing is added, so every screen build may
// call it.
void registerPosPresentationDependencies(ServiceRegistry& registry);

// Hands the router the page of "/pos". Once, at start-up.
void registerPosPage();

}  // namespace orvanta
