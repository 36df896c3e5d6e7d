/*
 * Stores the hook that registerCloudBackup() returns in the registry as its single
 * CloudBackupHook, held by a shared pointer.
 */
#include "features/cloud_backup/data/cloud_backup_data_registration.h"

#include "core/di/service_registry.h"
#include "features/cloud_backup/data/cloud_upload_worker.h"

namespace orvanta {

void registerCloudBackupDataDependencies(ServiceRegistry& registry) {
  registry.registerSingleton<CloudBackupHook>(std::make_shared<CloudBackupHook>(registerCloudBackup()));
}

}  // namespace orvanta
