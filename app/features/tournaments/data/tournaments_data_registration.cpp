/*
 * Registers a TournamentRepository factory that takes the database, audit logger and clock from
 * the registry when it runs; with no id source passed, the constructor's default applies.
 */
#include "features/tournaments/data/tournaments_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/utils/audit_logger.h"
#include "core/utils/clock.h"
#include "features/tournaments/data/repositories/tournament_repository.h"

namespace orvanta {

void registerTournamentsDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<TournamentRepository>([](ServiceRegistry& r) {
    return std::make_shared<TournamentRepository>(r.get<AppDatabase>(), r.get<AuditLogger>(), r.get<Clock>());
  });
}

}  // namespace orvanta
