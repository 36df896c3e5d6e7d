/*
 * Registers factories only, so nothing is built until it is first requested. Each factory then
 * takes what it needs from the registry, which means the database, the sync queue and the clock
 * must be registered by the time the repository is first requested.
 */
#include "features/cash_register/data/cash_register_data_registration.h"

#include "core/database/app_database.h"
#include "core/database/shift_close_steps.h"
#include "core/di/service_registry.h"
#include "core/services/sync_queue.h"
#include "core/utils/clock.h"
#include "features/cash_register/data/repositories/cash_register_repository_impl.h"
#include "features/cash_register/domain/usecases/cash_register_usecases.h"

namespace orvanta {

namespace {

// T must be constructible from the repository the registry returns, its only argument.
template <class T>
void registerUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<T>([](ServiceRegistry& r) { return std::make_shared<T>(r.get<CashRegisterRepository>()); });
}

}  // namespace

void registerCashRegisterDataDependencies(ServiceRegistry& registry) {
  // The repository below is given this same registered instance, so steps added through the
  // registry reach it.
  registry.registerLazySingleton<ShiftCloseSteps>([](ServiceRegistry&) { return std::make_shared<ShiftCloseSteps>(); });
  registry.registerLazySingleton<CashRegisterRepository>([](ServiceRegistry& r) {
    return std::make_shared<CashRegisterRepositoryImpl>(r.get<AppDatabase>(), r.get<SyncQueue>(), r.get<Clock>(),
                                                        r.get<ShiftCloseSteps>());
  });
  registerUseCase<OpenShift>(registry);
  registerUseCase<CloseShift>(registry);
  registerUseCase<RecordExpense>(registry);
  registerUseCase<GetShiftSummary>(registry);
  registerUseCase<GetCashRegisterBalance>(registry);
  registerUseCase<GetCurrentShift>(registry);
}

}  // namespace orvanta
