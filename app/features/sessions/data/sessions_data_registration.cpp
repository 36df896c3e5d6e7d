/*
 * Wires the session repositories, their use cases and the running-sessions source into the service
 * registry. Registration only stores factories; each one pulls its dependencies from the registry
 * when its object is first requested, so the order of the calls here does not matter. The
 * database, audit logger, clock, tax policy, stock port, sync queue, printing services and both
 * hook types are not registered here and must be available by then. Use cases built on the same
 * repository type share its single instance.
 */
#include "features/sessions/data/sessions_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/services/sync_queue.h"
#include "core/utils/tax_policy.h"
#include "features/customers/domain/services/loyalty_settlement_correction_hook.h"
#include "features/customers/domain/services/package_settlement_correction_hook.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/sessions/data/repositories/session_repository_impl.h"
#include "features/sessions/data/repositories/session_tab_repository_impl.h"
#include "features/sessions/data/repositories/settlement_correction_repository_impl.h"
#include "features/sessions/domain/services/active_sessions_source.h"
#include "features/sessions/domain/usecases/session_usecases.h"
#include "features/sessions/domain/usecases/settlement_correction_usecases.h"
#include "features/sessions/domain/usecases/void_session_charge.h"

namespace orvanta {

namespace {

// UseCase must be constructible from a shared pointer to SessionRepository alone. The factory asks
// for the interface, so a use case does not depend on the concrete repository class.
template <class UseCase>
void registerSessionUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<SessionRepository>()); });
}

// The counterpart for use cases whose only dependency is SettlementCorrectionRepository; creating
// the first of them also creates that repository and its hooks.
template <class UseCase>
void registerCorrectionUseCase(ServiceRegistry& registry) {
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<SettlementCorrectionRepository>()); });
}

// The one ordered list of correction hooks: loyalty first, prepaid packages second.
struct SettlementCorrectionHooks {
  // Wrapped in a struct because the registry looks things up by type, and this gives the list a
  // type of its own.
  std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks;
};

}  // namespace

void registerSessionsDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<SessionRepository>([](ServiceRegistry& r) {
    return std::make_shared<SessionRepositoryImpl>(r.get<AppDatabase>(), r.get<AuditLogger>(), r.get<TaxPolicy>(),
                                                   r.get<PrintJobRepository>(), r.get<ReceiptPrintDispatcher>(),
                                                   r.get<Clock>());
  });
  registry.registerLazySingleton<SettlementCorrectionHooks>([](ServiceRegistry& r) {
    auto list = std::make_shared<SettlementCorrectionHooks>();
    // The push order is the order in which the repository receives the hooks, so swapping these
    // two lines changes it for both credit notes and reversals.
    list->hooks.push_back(r.get<LoyaltySettlementCorrectionHook>());
    list->hooks.push_back(r.get<PackageSettlementCorrectionHook>());
    return list;
  });
  registry.registerLazySingleton<SettlementCorrectionRepository>([](ServiceRegistry& r) {
    // The hooks vector is copied into the repository, so a later change to the registered list
    // does not reach it.
    return std::make_shared<SettlementCorrectionRepositoryImpl>(
        r.get<AppDatabase>(), r.get<AuditLogger>(), r.get<StockMutationPort>(),
        r.get<SettlementCorrectionHooks>()->hooks, r.get<SyncQueue>(), r.get<PrintJobRepository>(),
        r.get<ReceiptPrintDispatcher>(), r.get<Clock>());
  });
  registry.registerLazySingleton<SessionTabRepository>([](ServiceRegistry& r) {
    return std::make_shared<SessionTabRepositoryImpl>(r.get<AppDatabase>(), r.get<AuditLogger>(),
                                                      r.get<StockMutationPort>(),
                                                      r.get<SyncQueue>(), r.get<Clock>());
  });
  // Has its own factory because it takes a SessionTabRepository, which neither helper supplies.
  registry.registerLazySingleton<VoidSessionCharge>(
      [](ServiceRegistry& r) { return std::make_shared<VoidSessionCharge>(r.get<SessionTabRepository>()); });
  registerCorrectionUseCase<GetSettlementCorrectionSummary>(registry);
  registerCorrectionUseCase<GetSettlementCorrectionSummaries>(registry);
  registerCorrectionUseCase<IssueSettlementCreditNote>(registry);
  registerCorrectionUseCase<ReverseSettlement>(registry);
  registerSessionUseCase<StartSession>(registry);
  registerSessionUseCase<PauseSession>(registry);
  registerSessionUseCase<ResumeSession>(registry);
  registerSessionUseCase<VoidSession>(registry);
  registerSessionUseCase<EndSession>(registry);
  registerSessionUseCase<GetSessionBill>(registry);
  registerSessionUseCase<GetActiveSessions>(registry);
  registerSessionUseCase<GetAllResources>(registry);
  registerSessionUseCase<GetSessionHistory>(registry);
  registerSessionUseCase<GetLatestCompletedSessions>(registry);
  // Callers ask for RunningSessionsSource and get an ActiveSessionsSource. It is built from two
  // use cases rather than from the repository, so both must be registered before it is first
  // requested.
  registry.registerLazySingleton<RunningSessionsSource>([](ServiceRegistry& r) {
    return std::make_shared<ActiveSessionsSource>(r.get<GetActiveSessions>(), r.get<GetAllResources>());
  });
}

}  // namespace orvanta
