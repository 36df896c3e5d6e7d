#pragma once

namespace orvanta {

class ServiceRegistry;

// The reports screen's objects, each only when not registered yet: the report use cases (as the
// data registration makes them) and ReportsCubit, a new one on every request, over the nine use
// cases, the registry's edition (when one is registered) and its clock.
void registerReportsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
