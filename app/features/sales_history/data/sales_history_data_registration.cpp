/*
 * Wires the sales history into the service registry: the repository is built over the registered
 * AppDatabase, and both use cases receive the repository through its interface. Each factory looks
 * up its dependency when it runs, so AppDatabase must be registered before the first of these
 * services is requested.
 */
#include "features/sales_history/data/sales_history_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "features/sales_history/data/repositories/sales_history_repository_impl.h"
#include "features/sales_history/domain/usecases/sales_history_usecases.h"

namespace orvanta {

void registerSalesHistoryDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<SalesHistoryRepository>(
      [](ServiceRegistry& r) { return std::make_shared<SalesHistoryRepositoryImpl>(r.get<AppDatabase>()); });
  registry.registerLazySingleton<LoadSalesHistory>(
      [](ServiceRegistry& r) { return std::make_shared<LoadSalesHistory>(r.get<SalesHistoryRepository>()); });
  registry.registerLazySingleton<GetSalesHistoryDetail>(
      [](ServiceRegistry& r) { return std::make_shared<GetSalesHistoryDetail>(r.get<SalesHistoryRepository>()); });
}

}  // namespace orvanta
