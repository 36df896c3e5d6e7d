#pragma once

namespace orvanta {

class ServiceRegistry;

// The dashboard's own read: CafeteriaOrderDayCount (a DashboardLocalDataSource on the database)
// and CountCafeteriaOrdersOnDay over it. The other figures
// come from the use cases the sessions, inventory and reports features register.
void registerDashboardDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
