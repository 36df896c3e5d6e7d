#pragma once

namespace orvanta {

class ServiceRegistry;

// The point of sale's screen side: a new PosCubit on every request (with the tax fraction stored
// at that moment), and the pages of "/pos" (with its checkout) and of the returns.
void registerPosPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
