/*
 * Wires the audit trail's objects into the registry as factories that run when an object is first
 * asked for, so the order of the registrations does not matter. Objects built on a plain reference
 * get a deleter that captures the shared pointer behind that reference. The captured pointer is
 * released after the object is deleted, so the referenced object outlives it.
 */
#include "features/audit/data/audit_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/audit_logger.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/audit/domain/usecases/audit_usecases.h"

namespace orvanta {

void registerAuditDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<AuditRepository>([](ServiceRegistry& r) {
    auto database = r.get<AppDatabase>();
    // The repository holds the database by reference; the registry keeps both for the process.
    return std::shared_ptr<AuditRepository>(new AuditRepositoryImpl(*database),
                                            [database](AuditRepository* p) { delete p; });
  });
  registry.registerLazySingleton<LogAuditEvent>(
      [](ServiceRegistry& r) { return std::make_shared<LogAuditEvent>(r.get<AuditRepository>()); });
  // AuditLogger is built on a reference to the repository, so its deleter keeps `repository`
  // alive, and through it the database.
  registry.registerLazySingleton<AuditLogger>([](ServiceRegistry& r) {
    auto repository = r.get<AuditRepository>();
    return std::shared_ptr<AuditLogger>(new AuditLogger(*repository), [repository](AuditLogger* p) { delete p; });
  });
  registry.registerLazySingleton<GetAuditLogs>([](ServiceRegistry& r) {
    auto database = r.get<AppDatabase>();
    // The authorizer belongs to this one GetAuditLogs alone.
    auto authorizer = std::shared_ptr<ActorAuthorizer>(new ActorAuthorizer(*database),
                                                       [database](ActorAuthorizer* p) { delete p; });
    return std::make_shared<GetAuditLogs>(r.get<AuditRepository>(), authorizer);
  });
}

}  // namespace orvanta
