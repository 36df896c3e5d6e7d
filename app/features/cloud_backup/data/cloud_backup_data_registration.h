#pragma once

namespace orvanta {

class ServiceRegistry;

// Registers the cloud backup hook that the backup scheduler calls (it does nothing). No upload
// worker is registered, so none is ever started.
void registerCloudBackupDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
