/*
 * Registers factories that build the two settings services from objects the registry resolves.
 */
#include "features/settings/data/settings_data_registration.h"

#include "core/backup/backup_preferences.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "features/receipts/data/repositories/printer_settings_repository.h"
#include "features/settings/data/services/diagnostics.h"
#include "features/settings/data/services/setup_progress_service.h"

namespace orvanta {

// The factories run on first use, not during this call, so the database, preferences and printer
// settings need to be resolvable only by then.
void registerSettingsDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<SetupProgressService>([](ServiceRegistry& r) {
    return std::make_shared<SetupProgressService>(r.get<AppDatabase>(), r.get<PreferencesStore>(),
                                                  r.get<PrinterSettingsRepository>(), r.get<BackupPreferences>());
  });
  // No SystemInfo is passed, so the collector falls back to its own package and system version
  // readers.
  registry.registerLazySingleton<DiagnosticsCollector>([](ServiceRegistry& r) {
    return std::make_shared<DiagnosticsCollector>(r.get<AppDatabase>(), r.get<BackupPreferences>());
  });
}

}  // namespace orvanta
