#pragma once

namespace orvanta {

class ServiceRegistry;

// The page builder of "/reports", and the reports screen's state holder: ReportsCubit, a new one on every
// request, over the nine use cases of the data registration, the registry's edition (when one is
// registered) and its clock.
void registerReportsPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
