/*
 * Registers how the cash register's objects are made, from the repository up to the cubit. The
 * core function supplies the shared close steps and the repository; the presentation function adds
 * the use cases, which all sit on that repository, and the cubit that bundles them. Objects are
 * made on request, so the repository has to be registered by the time a use case is first asked
 * for.
 */
#include "features/cash_register/presentation/di/cash_register_di.h"

#include "core/database/app_database.h"
#include "core/database/shift_close_steps.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/services/sync_queue.h"
#include "core/utils/clock.h"
#include "features/cash_register/data/repositories/cash_register_repository_impl.h"
#include "features/cash_register/domain/usecases/cash_register_usecases.h"
#include "features/cash_register/presentation/cubit/cash_register_cubit.h"
#include "features/cash_register/presentation/screens/cash_register_screen.h"

namespace orvanta {

namespace {

// Works for a use case whose constructor takes just the repository. The check leaves an existing
// registration of T untouched, so a repeated call does not replace an instance already in use.
template <class T>
void registerUseCaseOnce(ServiceRegistry& registry) {
  if (registry.isRegistered<T>()) return;
  registry.registerLazySingleton<T>([](ServiceRegistry& r) { return std::make_shared<T>(r.get<CashRegisterRepository>()); });
}

}  // namespace

void registerCashRegisterCoreDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<ShiftCloseSteps>([](ServiceRegistry&) { return std::make_shared<ShiftCloseSteps>(); });
  // The four services are looked up at the first request for the repository, not during this call.
  registry.registerLazySingleton<CashRegisterRepository>([](ServiceRegistry& r) {
    return std::make_shared<CashRegisterRepositoryImpl>(r.get<AppDatabase>(), r.get<SyncQueue>(), r.get<Clock>(),
                                                        r.get<ShiftCloseSteps>());
  });
  AppRouter::setPageBuilder(AppRoutes::cashRegister,
                            [](const RouteMatch&, AppRouter& router) { return buildCashRegisterPage(router); });
}

void registerCashRegisterPresentationDependencies(ServiceRegistry& registry) {
  registerUseCaseOnce<OpenShift>(registry);
  registerUseCaseOnce<CloseShift>(registry);
  registerUseCaseOnce<RecordExpense>(registry);
  registerUseCaseOnce<GetShiftSummary>(registry);
  registerUseCaseOnce<GetCashRegisterBalance>(registry);
  registerUseCaseOnce<GetCurrentShift>(registry);
  // A factory, unlike the use cases: a screen closes its cubit when it goes, so the next page
  // needs a new one.
  if (!registry.isRegistered<CashRegisterCubit>()) {
    registry.registerFactory<CashRegisterCubit>([](ServiceRegistry& r) {
      return std::make_shared<CashRegisterCubit>(CashRegisterCubit::UseCases{
          r.get<OpenShift>(), r.get<CloseShift>(), r.get<RecordExpense>(), r.get<GetShiftSummary>(),
          r.get<GetCashRegisterBalance>(), r.get<GetCurrentShift>()});
    });
  }
}

}  // namespace orvanta
