/*
 * Binds the dashboard's cafeteria count in the registry in two steps: the counting interface
 * resolves to the database-backed source, and the use case is built on the interface alone, so
 * another source needs a change in one registration.
 */
#include "features/dashboard/data/dashboard_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "features/dashboard/data/datasources/dashboard_local_data_source.h"
#include "features/dashboard/domain/usecases/count_cafeteria_orders_on_day.h"

namespace orvanta {

void registerDashboardDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<CafeteriaOrderDayCount>(
      [](ServiceRegistry& r) { return std::make_shared<DashboardLocalDataSource>(r.get<AppDatabase>()); });
  registry.registerLazySingleton<CountCafeteriaOrdersOnDay>(
      [](ServiceRegistry& r) { return std::make_shared<CountCafeteriaOrdersOnDay>(r.get<CafeteriaOrderDayCount>()); });
}

}  // namespace orvanta
