#pragma once

namespace orvanta {

class ServiceRegistry;
struct CoreDependencies;

// Fills the registry once per process, after the database gate and before the first screen: the
// core objects, then the features' data, use cases and state holders, then the features'
// registration routines. A second call fails: every type registers once.
void initDependencies(ServiceRegistry& registry, const CoreDependencies& core);

}  // namespace orvanta
