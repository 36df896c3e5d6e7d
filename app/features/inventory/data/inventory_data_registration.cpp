/*
 * Tells the service registry how to build the stock engine, the inventory repository and the use
 * cases over it. Nothing is built while registering: a builder runs when its type is first asked
 * for and fetches what it needs from the registry then. AppDatabase and AuditLogger are fetched
 * but not registered here, so they must be registered before the first of these services is
 * resolved.
 */
#include "features/inventory/data/inventory_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/media/managed_media_store.h"
#include "core/utils/audit_logger.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/inventory/data/repositories/inventory_repository_impl.h"
#include "features/inventory/domain/usecases/declare_opening_stock.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"

namespace orvanta {

namespace {

// Serves use cases whose constructor takes the repository alone; DeclareOpeningStock needs the
// database and the stock port, so it has a builder of its own.
template <class T>
void overRepositoryOnce(ServiceRegistry& registry) {
  registry.registerLazySingleton<T>([](ServiceRegistry& r) { return std::make_shared<T>(r.get<InventoryRepository>()); });
}

}  // namespace

void registerInventoryDataDependencies(ServiceRegistry& registry) {
  // The store is given a plain reference to the database. The deleter's copy of `db` keeps the
  // database alive until the store is gone.
  registry.registerLazySingleton<InventoryValuePoolStore>([](ServiceRegistry& r) {
    auto db = r.get<AppDatabase>();
    return std::shared_ptr<InventoryValuePoolStore>(new InventoryValuePoolStore(*db),
                                                    [db](InventoryValuePoolStore* p) { delete p; });
  });
  // The same hold on the database as for the store. The writer is deleted through the interface
  // pointer, which relies on StockMutationPort having a virtual destructor.
  registry.registerLazySingleton<StockMutationPort>([](ServiceRegistry& r) {
    auto db = r.get<AppDatabase>();
    return std::shared_ptr<StockMutationPort>(new MwaStockWriter(*db, r.get<InventoryValuePoolStore>()),
                                              [db](StockMutationPort* p) { delete p; });
  });
  registry.registerLazySingleton<ManagedMediaStore>([](ServiceRegistry&) { return std::make_shared<ManagedMediaStore>(); });
  registry.registerLazySingleton<InventoryRepository>([](ServiceRegistry& r) {
    return std::make_shared<InventoryRepositoryImpl>(r.get<AppDatabase>(), r.get<AuditLogger>(),
                                                     r.get<StockMutationPort>(), r.get<ManagedMediaStore>());
  });
  overRepositoryOnce<GetProducts>(registry);
  overRepositoryOnce<SearchProducts>(registry);
  overRepositoryOnce<GetLowStockProducts>(registry);
  overRepositoryOnce<DeleteProduct>(registry);
  overRepositoryOnce<AddProduct>(registry);
  overRepositoryOnce<UpdateProduct>(registry);
  overRepositoryOnce<GetCategories>(registry);
  overRepositoryOnce<AddCategory>(registry);
  overRepositoryOnce<UpdateCategory>(registry);
  overRepositoryOnce<DeleteCategory>(registry);
  overRepositoryOnce<PerformStockCount>(registry);
  registry.registerLazySingleton<DeclareOpeningStock>([](ServiceRegistry& r) {
    return std::make_shared<DeclareOpeningStock>(r.get<AppDatabase>(), r.get<StockMutationPort>());
  });
}

}  // namespace orvanta
