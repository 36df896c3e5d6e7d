/*
 * Registers the session repository and its core use cases, but only those the registry does not
 * have yet. Whatever was registered earlier stays in place, so a second call, or a call after a
 * fuller registration, replaces nothing. The factories run on first request and take the database,
 * audit logger, clock and printing services from the registry, which must hold them by then.
 */
#include "features/sessions/data/sessions_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "core/utils/tax_policy.h"
#include "features/receipts/data/repositories/print_job_repository.h"
#include "features/receipts/data/services/receipt_print_dispatcher.h"
#include "features/sessions/data/repositories/session_repository_impl.h"
#include "features/sessions/domain/usecases/session_usecases.h"

namespace orvanta {

namespace {

template <class UseCase>
void registerUseCase(ServiceRegistry& registry) {
  if (registry.isRegistered<UseCase>()) return;
  registry.registerLazySingleton<UseCase>(
      [](ServiceRegistry& r) { return std::make_shared<UseCase>(r.get<SessionRepository>()); });
}

}  // namespace

void registerSessionsCoreDependencies(ServiceRegistry& registry) {
  // The fallback policy's lookup ignores its key and returns no value. A TaxPolicy that should be
  // used instead has to be registered before this call.
  if (!registry.isRegistered<TaxPolicy>()) {
    registry.registerLazySingleton<TaxPolicy>([](ServiceRegistry&) {
      return std::make_shared<TaxPolicy>([](const QString&) { return std::optional<double>(); });
    });
  }
  if (!registry.isRegistered<SessionRepository>()) {
    registry.registerLazySingleton<SessionRepository>([](ServiceRegistry& r) {
      return std::make_shared<SessionRepositoryImpl>(r.get<AppDatabase>(), r.get<AuditLogger>(), r.get<TaxPolicy>(),
                                                     r.get<PrintJobRepository>(), r.get<ReceiptPrintDispatcher>(),
                                                     r.get<Clock>());
    });
  }
  registerUseCase<StartSession>(registry);
  registerUseCase<PauseSession>(registry);
  registerUseCase<ResumeSession>(registry);
  registerUseCase<VoidSession>(registry);
  registerUseCase<EndSession>(registry);
  registerUseCase<GetSessionBill>(registry);
  registerUseCase<GetActiveSessions>(registry);
  registerUseCase<GetAllResources>(registry);
  registerUseCase<GetSessionHistory>(registry);
}

}  // namespace orvanta
