/*
 * Wires the point of sale into the service registry: one repository built from the database,
 * stock, clock, sync and print services, and the use cases that reach it through the POSRepository
 * interface. Each factory looks its dependencies up when it runs, not when it is registered.
 */
#include "features/pos/data/pos_data_registration.h"

#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/services/sync_queue.h"
#include "core/utils/clock.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"
#include "features/pos/data/repositories/pos_repository_impl.h"
#include "features/pos/domain/usecases/pos_usecases.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"

namespace orvanta {

void registerPosDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<POSRepository>([](ServiceRegistry& r) {
    POSRepositoryImpl::Dependencies deps;
    deps.database = r.get<AppDatabase>();
    deps.stock = r.get<StockMutationPort>();
    deps.clock = r.get<Clock>();
    deps.syncQueue = r.get<SyncQueue>();
    deps.printJobs = r.get<PrintJobRepository>();
    deps.dispatcher = r.get<ReceiptPrintDispatcher>();
    return std::make_shared<POSRepositoryImpl>(std::move(deps));
  });
  registry.registerLazySingleton<ProcessSale>([](ServiceRegistry& r) { return std::make_shared<ProcessSale>(r.get<POSRepository>()); });
  registry.registerLazySingleton<ProcessReturn>([](ServiceRegistry& r) {
    // The store's shared pointer is captured instead of the setting's value, so each return reads
    // the preference afresh and a change applies without rebuilding the use case. A preference
    // never set counts as false, which leaves employee returns off.
    std::shared_ptr<PreferencesStore> prefs = r.get<PreferencesStore>();
    return std::make_shared<ProcessReturn>(
        r.get<POSRepository>(),
        [prefs] { return prefs->getBool(QStringLiteral("returns.allowEmployeeReturns")).value_or(false); },
        r.get<Clock>());
  });
  registry.registerLazySingleton<GetSaleById>([](ServiceRegistry& r) { return std::make_shared<GetSaleById>(r.get<POSRepository>()); });
}

}  // namespace orvanta
