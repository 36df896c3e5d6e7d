#pragma once

namespace orvanta {

class ServiceRegistry;

// The point of sale's repository and use cases, each registered once.
void registerPosDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
