#pragma once

namespace orvanta {

class ServiceRegistry;
struct CoreDependencies;

// Fills the registry once per process, after the database gate and before the first screen: the
// core objects, then each feature's data registration (repositories, use cases, hooks, ports),
// then each feature's presentation registration (state holders, profile parts, pages). This is
// the one place that registers anything; no page registers objects when it is opened. A second
// call fails: every type registers once.
void initDependencies(ServiceRegistry& registry, const CoreDependencies& core);

}  // namespace orvanta
