/*
 * Binds the cafeteria's repository, sync strategy, use cases and void port to the service
 * registry. Each factory fetches what it depends on from the registry when it runs, not when it is
 * registered. The use cases all receive the registered repository, and the void port is built on
 * top of two of them.
 */
#include "features/cafeteria/data/cafeteria_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/services/sync_queue.h"
#include "core/utils/clock.h"
#include "core/utils/tax_policy.h"
#include "features/cafeteria/data/repositories/cafeteria_repository_impl.h"
#include "features/cafeteria/data/sync/cafeteria_sync_strategy.h"
#include "features/cafeteria/domain/services/cafeteria_tab_order_voids.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"

namespace orvanta {

namespace {

// Fits a use case whose constructor takes the repository and nothing else. One that needs more has
// to be registered by hand, as TabOrderVoidPort is below.
template <class UseCase>
void registerCafeteriaUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<CafeteriaRepository>()); });
}

}  // namespace

void registerCafeteriaDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<CafeteriaRepository>([](ServiceRegistry& r) {
    return std::make_shared<CafeteriaRepositoryImpl>(r.get<AppDatabase>(), r.get<StockMutationPort>(),
                                                     r.get<TaxPolicy>(), r.get<SyncQueue>(), r.get<Clock>());
  });
  registry.registerLazySingleton<CafeteriaSyncStrategy>(
      [](ServiceRegistry&) { return std::make_shared<CafeteriaSyncStrategy>(); });
  registerCafeteriaUseCase<GetActiveOrders>(registry);
  registerCafeteriaUseCase<GetOrderHistory>(registry);
  registerCafeteriaUseCase<CreateCafeteriaOrder>(registry);
  registerCafeteriaUseCase<UpdateOrderStatus>(registry);
  registerCafeteriaUseCase<CompleteOrder>(registry);
  registerCafeteriaUseCase<LinkOrderToSession>(registry);
  registerCafeteriaUseCase<VoidTabOrder>(registry);
  registerCafeteriaUseCase<VoidTabOrderItem>(registry);
  // Registered under the port's type, so a caller asks for TabOrderVoidPort and never names the
  // cafeteria class behind it.
  registry.registerLazySingleton<TabOrderVoidPort>([](ServiceRegistry& r) {
    return std::make_shared<CafeteriaTabOrderVoids>(r.get<VoidTabOrder>(), r.get<VoidTabOrderItem>());
  });
}

}  // namespace orvanta
