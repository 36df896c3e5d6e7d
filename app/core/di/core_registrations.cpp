#include "core/di/core_registrations.h"

#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/platform/platform_channels.h"
#include "core/services/network_info.h"
#include "core/services/sync_queue.h"
#include "core/utils/clock.h"

#include <stdexcept>

namespace orvanta {

namespace {

std::optional<QString>& rememberedSupportFolder() {
  static std::optional<QString> folder;
  return folder;
}

void registerStartupObjects(ServiceRegistry& registry, const CoreDependencies& core) {
  registry.registerSingleton<PreferencesStore>(core.preferences);
  registry.registerSingleton<AppEdition>(std::make_shared<AppEdition>(core.edition));
  // TaxPolicy (lazy, over the preferences store) joins here with the money core.
  registry.registerSingleton<AppDatabase>(core.database);
  registry.registerLazySingleton<Clock>([](ServiceRegistry&) { return std::make_shared<SystemClock>(); });
  registry.registerSingleton<RestoreOutcomeHolder>(std::make_shared<RestoreOutcomeHolder>());
  registry.registerSingleton<RestoreOutcomeInbox>(std::make_shared<RestoreOutcomeInbox>(core.restoreOutcome));
}

void registerBackupAndRestore(ServiceRegistry& /*registry*/) {
  // BackupOperationLock, RestoreLayout (requireApplicationSupport(), "velmora.db"),
  // PendingRestoreStore, BackupPreferences, RestoreCandidateValidator, BackupService,
  // BackupScheduler and RestoreCoordinator join here, in that order, with the backup subsystem.
}

void registerDataAccessObjects(ServiceRegistry& /*registry*/) {
  // The 26 data access objects join here as each table's access lands, each a lazy single
  // instance answering the database's own member: database->dao<UsersDao>() and so on.
}

void registerNetworkAndSync(ServiceRegistry& registry) {
  registry.registerLazySingleton<NetworkInfo>([](ServiceRegistry&) {
    return std::make_shared<NetworkInfoImpl>(PlatformChannels::instance().get<ConnectivityChannel>());
  });
  registry.registerLazySingleton<SyncQueue>([](ServiceRegistry& r) {
    (void)r.get<AppDatabase>();
    return std::make_shared<SyncQueue>([&r] {
      (void)r.get<BackgroundSyncWorker>();
      return false;
    });
  });
  registry.registerFactory<SyncConfig>([](ServiceRegistry&) { return std::make_shared<SyncConfig>(); });
  registry.registerLazySingleton<ConflictResolver>([](ServiceRegistry& r) {
    (void)r.get<AppDatabase>();
    return std::make_shared<ConflictResolver>();
  });
  // The printing, package receipt and audit objects follow here with their subsystems.
}

void registerSyncWorkers(ServiceRegistry& registry) {
  registry.registerLazySingleton<BackgroundSyncWorker>([](ServiceRegistry& r) {
    (void)r.get<NetworkInfo>();
    (void)r.get<SyncQueue>();
    (void)r.get<ConflictResolver>();
    return std::make_shared<BackgroundSyncWorker>();
  });
  registry.registerLazySingleton<ConnectivityMonitor>([](ServiceRegistry& r) {
    (void)r.get<NetworkInfo>();
    (void)r.get<BackgroundSyncWorker>();
    return std::make_shared<ConnectivityMonitor>();
  });
}

}  // namespace

void registerCoreDependencies(ServiceRegistry& registry, const CoreDependencies& core) {
  if (!core.preferences || !core.database) throw std::logic_error("The registry needs the preferences and the database");
  rememberedSupportFolder() = core.applicationSupport;
  registerStartupObjects(registry, core);
  registerBackupAndRestore(registry);
  registerDataAccessObjects(registry);
  registerNetworkAndSync(registry);
  registerSyncWorkers(registry);
}

QString requireApplicationSupport() {
  const auto& folder = rememberedSupportFolder();
  if (!folder) throw std::logic_error("init was called without applicationSupportDirectory");
  return *folder;
}

void forgetApplicationSupportForTesting() { rememberedSupportFolder().reset(); }

}  // namespace orvanta
