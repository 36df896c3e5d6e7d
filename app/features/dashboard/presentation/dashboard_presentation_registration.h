#pragma once

namespace orvanta {

class ServiceRegistry;

// A new DashboardCubit on every request (over the sessions, inventory and reports use cases, the
// dashboard's own count, the registered sign-in state and clock) and the page of "/dashboard".
void registerDashboardPresentationDependencies(ServiceRegistry& registry);

}  // namespace orvanta
