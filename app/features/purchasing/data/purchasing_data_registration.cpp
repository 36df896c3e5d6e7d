/*
 * Wires purchasing into the service registry: a repository built over the local data source, and
 * the use cases that each receive that repository. The factories look up their dependencies
 * through the registry passed to them, so the database, stock port and clock must be resolvable by
 * the time the repository factory runs.
 */
#include "features/purchasing/data/purchasing_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/utils/clock.h"
#include "core/utils/id_generator.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"
#include "features/purchasing/data/datasources/purchasing_local_data_source.h"
#include "features/purchasing/data/repositories/purchasing_repository_impl.h"
#include "features/purchasing/domain/usecases/purchasing_usecases.h"

namespace orvanta {

namespace {

// UseCase must be constructible from the repository pointer alone; one needing a further
// dependency needs its own factory.
template <class UseCase>
void registerPurchasingUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<PurchasingRepository>()); });
}

}  // namespace

void registerPurchasingDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<PurchasingRepository>([](ServiceRegistry& r) {
    // Held in a local because it is used three times: dereferenced for the data source, copied
    // into the deleter and handed to the repository. The deleter's copy is released only after the
    // delete, so the database outlives the source's destructor.
    std::shared_ptr<AppDatabase> db = r.get<AppDatabase>();
    // The data source refers to the database; its deleter keeps the database alive with it.
    std::shared_ptr<const PurchasingLocalDataSource> source(
        new PurchasingLocalDataSource(
            *db, r.get<StockMutationPort>(), &newUuidV4,
            r.get<Clock>()),
        [db](const PurchasingLocalDataSource* p) { delete p; });
    return std::make_shared<PurchasingRepositoryImpl>(db, std::move(source));
  });
  registerPurchasingUseCases(registry);
}

// Needs only a PurchasingRepository registration, whichever implementation stands behind it.
void registerPurchasingUseCases(ServiceRegistry& registry) {
  registerPurchasingUseCase<CreateSupplier>(registry);
  registerPurchasingUseCase<UpdateSupplier>(registry);
  registerPurchasingUseCase<DeactivateSupplier>(registry);
  registerPurchasingUseCase<ListSuppliers>(registry);
  registerPurchasingUseCase<CreatePurchaseInvoice>(registry);
  registerPurchasingUseCase<CancelPurchaseInvoice>(registry);
  registerPurchasingUseCase<ReceivePurchaseGoods>(registry);
  registerPurchasingUseCase<RecordSupplierPayment>(registry);
  registerPurchasingUseCase<GetSupplierStatement>(registry);
  registerPurchasingUseCase<ListPurchaseInvoices>(registry);
}

}  // namespace orvanta
