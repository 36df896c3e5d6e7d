/*
 * Builds the import repository inside a registry factory, so the registration call itself looks up
 * no dependency. The factory makes one handler for each importable kind and passes them on
 * together with the database and the clock.
 */
#include "features/data_import/data/data_import_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "features/customers/data/datasources/customers_local_data_source.h"
#include "features/data_import/data/data_import_repository_impl.h"
#include "features/data_import/data/handlers/customer_import_handler.h"
#include "features/data_import/data/handlers/product_import_handler.h"
#include "features/data_import/data/handlers/resource_import_handler.h"
#include "features/inventory/domain/repositories/inventory_repository.h"
#include "features/resources/domain/repositories/resource_repository.h"

namespace orvanta {

void registerDataImportDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<DataImportRepository>([](ServiceRegistry& r) {
    // The order here carries no meaning, because the repository files each handler under its own
    // entity(). Two handlers of one kind would leave just the later one in use.
    const std::vector<std::shared_ptr<const ImportEntityHandler>> handlers = {
        std::make_shared<ProductImportHandler>(r.get<InventoryRepository>()),
        std::make_shared<CustomerImportHandler>(r.get<CustomersLocalDataSource>()),
        std::make_shared<ResourceImportHandler>(r.get<ResourceRepository>()),
    };
    return std::make_shared<DataImportRepositoryImpl>(r.get<AppDatabase>(), handlers, r.get<Clock>());
  });
}

}  // namespace orvanta
