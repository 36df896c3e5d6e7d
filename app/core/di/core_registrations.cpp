/*
 * Fills the service registry with the core objects and the steps that build them. The entry
 * function checks its input, remembers the support folder in a process-wide static, and then runs
 * five groups of registrations. Lazy steps look up their collaborators when they first run, so a
 * type may be registered before the ones it needs, and a type that is absent shows up at the
 * lookup and not during registration. The restore layout's step reads the remembered folder, which
 * ties the backup objects to that static.
 */
#include "core/di/core_registrations.h"

#include "core/backup/backup_operation_lock.h"
#include "core/backup/backup_preferences.h"
#include "core/backup/backup_scheduler.h"
#include "core/backup/backup_service.h"
#include "core/backup/pending_restore_store.h"
#include "core/backup/restore_bootstrap.h"
#include "core/backup/restore_candidate_validator.h"
#include "core/backup/restore_coordinator.h"
#include "core/backup/restore_layout.h"
#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/database/daos/activities_dao.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/categories_dao.h"
#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/inventory_movements_dao.h"
#include "core/database/daos/iot_devices_dao.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/package_definitions_dao.h"
#include "core/database/daos/package_entries_dao.h"
#include "core/database/daos/pricing_plans_dao.h"
#include "core/database/daos/print_jobs_dao.h"
#include "core/database/daos/products_dao.h"
#include "core/database/daos/report_schedules_dao.h"
#include "core/database/daos/reservations_dao.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/daos/resources_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/tournaments_dao.h"
#include "core/database/daos/transaction_items_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/daos/user_permission_grants_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/di/service_registry.h"
#include "core/platform/platform_channels.h"
#include "core/services/network_info.h"
#include "core/services/sync_queue.h"
#include "core/utils/clock.h"
#include "core/utils/tax_policy.h"

#include <stdexcept>

namespace orvanta {

namespace {

// The optional tells "never remembered" from "remembered but empty"; an empty folder counts as
// remembered.
std::optional<QString>& rememberedSupportFolder() {
  static std::optional<QString> folder;
  return folder;
}

void registerStartupObjects(ServiceRegistry& registry, const CoreDependencies& core) {
  registry.registerSingleton<PreferencesStore>(core.preferences);
  // The edition is a plain value; it is copied into a shared object because the registry holds its
  // instances by shared pointer.
  registry.registerSingleton<AppEdition>(std::make_shared<AppEdition>(core.edition));
  // The policy receives a reading function instead of the store. The captured pointer keeps the
  // store alive for as long as that function exists, and a value is read from the store whenever
  // the function is called.
  registry.registerLazySingleton<TaxPolicy>([](ServiceRegistry& r) {
    std::shared_ptr<PreferencesStore> preferences = r.get<PreferencesStore>();
    return std::make_shared<TaxPolicy>([preferences](const QString& key) { return preferences->getDouble(key); });
  });
  registry.registerSingleton<AppDatabase>(core.database);
  registry.registerLazySingleton<Clock>([](ServiceRegistry&) { return std::make_shared<SystemClock>(); });
  registry.registerSingleton<RestoreOutcomeHolder>(std::make_shared<RestoreOutcomeHolder>());
  // Once the outcome is shown, the next start no longer tells it.
  registry.registerSingleton<RestoreOutcomeInbox>(std::make_shared<RestoreOutcomeInbox>(
      core.restoreOutcome, [folder = core.applicationSupport] {
        // With no support folder there is no place a record could be in. The folder is captured as
        // a copy because this callback can run after `core` is gone.
        if (!folder.isEmpty()) clearRestoreOutcomeRecord(RestoreLayout(folder));
      }));
}

void registerBackupAndRestore(ServiceRegistry& registry) {
  registry.registerLazySingleton<BackupOperationLock>([](ServiceRegistry&) { return std::make_shared<BackupOperationLock>(); });
  // The folder is asked for when the layout is first looked up. If none is remembered,
  // requireApplicationSupport throws there, the entry stays unbuilt, and a later lookup tries
  // again.
  registry.registerLazySingleton<RestoreLayout>([](ServiceRegistry&) {
    return std::make_shared<RestoreLayout>(requireApplicationSupport(), QStringLiteral("velmora.db"));
  });
  registry.registerLazySingleton<BackupPreferences>(
      [](ServiceRegistry& r) { return std::make_shared<BackupPreferences>(r.get<PreferencesStore>()); });
  registry.registerLazySingleton<RestoreCandidateValidator>(
      [](ServiceRegistry& r) { return std::make_shared<RestoreCandidateValidator>(*r.get<RestoreLayout>(), r.get<Clock>()); });
  // The lock is a single instance, so the backup service and the restore coordinator are handed
  // the same one. Registering it as a factory would give each its own lock, and neither would see
  // the other's.
  registry.registerLazySingleton<BackupService>([](ServiceRegistry& r) {
    return std::make_shared<BackupService>(r.get<AppDatabase>(), *r.get<RestoreLayout>(), r.get<BackupOperationLock>(),
                                           r.get<PreferencesStore>(), r.get<RestoreCandidateValidator>(), r.get<Clock>());
  });
  // CloudBackupHook is not registered by any function here, so it must be in the registry before
  // the scheduler is first looked up; otherwise that lookup throws std::logic_error.
  registry.registerLazySingleton<BackupScheduler>([](ServiceRegistry& r) {
    // The cloud backup's hook, which its data registration brings.
    return std::make_shared<BackupScheduler>(r.get<BackupService>(), r.get<BackupPreferences>(), *r.get<RestoreLayout>(),
                                             r.get<Clock>(), r.get<CloudBackupHook>()->call);
  });
  registry.registerLazySingleton<PendingRestoreStore>(
      [](ServiceRegistry& r) { return std::make_shared<PendingRestoreStore>(*r.get<RestoreLayout>()); });
  registry.registerLazySingleton<RestoreCoordinator>([](ServiceRegistry& r) {
    // The coordinator gets the scheduler as a QPointer, which does not own it and turns null when
    // the scheduler is deleted; the registry stays the owner. Looking the scheduler up here also
    // builds it, so the coordinator needs the cloud backup hook registered as well. C++ does not
    // fix the order in which these arguments are evaluated, which does no harm because each lookup
    // builds what it needs.
    return std::make_shared<RestoreCoordinator>(*r.get<RestoreLayout>(), r.get<BackupOperationLock>(), r.get<PendingRestoreStore>(),
                                                r.get<RestoreCandidateValidator>(), QPointer(r.get<BackupScheduler>().get()),
                                                r.get<PreferencesStore>(), r.get<AppDatabase>(), r.get<Clock>());
  });
}

// Each data access object is the database's own member; the registry's pointer shares the
// database's ownership, so the object lives as long as the database does.
template <class Dao>
void registerDao(ServiceRegistry& registry, const std::shared_ptr<AppDatabase>& database, Dao& (AppDatabase::*member)()) {
  // The accessor is called at the first lookup, not at registration. The captured pointer holds
  // the database for as long as the registration exists, even if no data access object was ever
  // asked for.
  registry.registerLazySingleton<Dao>([database, member](ServiceRegistry&) {
    // This shared_ptr constructor joins the database's reference count but points at the member,
    // so releasing it never deletes the member on its own.
    return std::shared_ptr<Dao>(database, &((*database).*member)());
  });
}

// The key of each registration is the type its accessor returns, deduced by registerDao. Two
// accessors returning the same type would clash, and the second would throw.
void registerDataAccessObjects(ServiceRegistry& registry, const std::shared_ptr<AppDatabase>& database) {
  registerDao(registry, database, &AppDatabase::auditLogsDao);
  registerDao(registry, database, &AppDatabase::cafeteriaOrderItemsDao);
  registerDao(registry, database, &AppDatabase::cafeteriaOrdersDao);
  registerDao(registry, database, &AppDatabase::categoriesDao);
  registerDao(registry, database, &AppDatabase::activitiesDao);
  registerDao(registry, database, &AppDatabase::resourcesDao);
  registerDao(registry, database, &AppDatabase::customersDao);
  registerDao(registry, database, &AppDatabase::customerPackagesDao);
  registerDao(registry, database, &AppDatabase::inventoryMovementsDao);
  registerDao(registry, database, &AppDatabase::iotDevicesDao);
  registerDao(registry, database, &AppDatabase::productsDao);
  registerDao(registry, database, &AppDatabase::printJobsDao);
  registerDao(registry, database, &AppDatabase::pricingPlansDao);
  registerDao(registry, database, &AppDatabase::packageDefinitionsDao);
  registerDao(registry, database, &AppDatabase::packageEntriesDao);
  registerDao(registry, database, &AppDatabase::reportSchedulesDao);
  registerDao(registry, database, &AppDatabase::reservationsDao);
  registerDao(registry, database, &AppDatabase::resourcePricingOptionsDao);
  registerDao(registry, database, &AppDatabase::sessionsDao);
  registerDao(registry, database, &AppDatabase::shiftsDao);
  registerDao(registry, database, &AppDatabase::transactionItemsDao);
  registerDao(registry, database, &AppDatabase::transactionsDao);
  registerDao(registry, database, &AppDatabase::loyaltyEntriesDao);
  registerDao(registry, database, &AppDatabase::tournamentsDao);
  registerDao(registry, database, &AppDatabase::usersDao);
  registerDao(registry, database, &AppDatabase::userPermissionGrantsDao);
}

void registerNetworkAndSync(ServiceRegistry& registry) {
  registry.registerLazySingleton<NetworkInfo>([](ServiceRegistry&) {
    // The connectivity channel is fetched when the network object is first looked up, so
    // registration itself does not touch the platform channels.
    return std::make_shared<NetworkInfoImpl>(PlatformChannels::instance().get<ConnectivityChannel>());
  });
  // The queue and the sync worker refer to each other: the worker's step looks up the queue. The
  // queue's step therefore must not look up the worker directly, or the registry would report a
  // step that needs itself. The lookup sits in the callback, which must not run until the queue's
  // step has finished.
  registry.registerLazySingleton<SyncQueue>([](ServiceRegistry& r) {
    (void)r.get<AppDatabase>();
    // The callback holds the registry by reference, so the registry object must outlive the queue.
    return std::make_shared<SyncQueue>([&r] {
      (void)r.get<BackgroundSyncWorker>();
      return false;
    });
  });
  // A factory, so each lookup gives a fresh configuration; a change made to one is not seen by the
  // next caller.
  registry.registerFactory<SyncConfig>([](ServiceRegistry&) { return std::make_shared<SyncConfig>(); });
  registry.registerLazySingleton<ConflictResolver>([](ServiceRegistry& r) {
    (void)r.get<AppDatabase>();
    return std::make_shared<ConflictResolver>();
  });
  // The printing, package receipt and audit objects follow here with their subsystems.
}

void registerSyncWorkers(ServiceRegistry& registry) {
  // The results of these lookups are dropped: they make sure the three collaborators are
  // registered and built first, but the worker holds no pointer to them.
  registry.registerLazySingleton<BackgroundSyncWorker>([](ServiceRegistry& r) {
    (void)r.get<NetworkInfo>();
    (void)r.get<SyncQueue>();
    (void)r.get<ConflictResolver>();
    return std::make_shared<BackgroundSyncWorker>();
  });
  // Looking up the monitor builds the worker and, through it, the queue and the conflict resolver.
  registry.registerLazySingleton<ConnectivityMonitor>([](ServiceRegistry& r) {
    (void)r.get<NetworkInfo>();
    (void)r.get<BackgroundSyncWorker>();
    return std::make_shared<ConnectivityMonitor>();
  });
}

}  // namespace

void registerCoreDependencies(ServiceRegistry& registry, const CoreDependencies& core) {
  // Checked before anything is changed, so a missing pointer leaves both the remembered folder and
  // the registry as they were.
  if (!core.preferences || !core.database) throw std::logic_error("The registry needs the preferences and the database");
  // Must be set before anything looks up RestoreLayout, whose step reads it.
  rememberedSupportFolder() = core.applicationSupport;
  registerStartupObjects(registry, core);
  registerBackupAndRestore(registry);
  registerDataAccessObjects(registry, core.database);
  registerNetworkAndSync(registry);
  registerSyncWorkers(registry);
}

// Returns a copy, so a caller's value survives a later forget. An empty remembered folder is
// returned as it is and does not throw.
QString requireApplicationSupport() {
  const auto& folder = rememberedSupportFolder();
  if (!folder) throw std::logic_error("init was called without applicationSupportDirectory");
  return *folder;
}

// Clears just the remembered folder; a RestoreLayout already built stays in the registry with the
// old one.
void forgetApplicationSupportForTesting() { rememberedSupportFolder().reset(); }

}  // namespace orvanta
