/*
 * Creates one shared instance of each desktop plugin and hands it straight to the channel
 * registry. Only two of them are given anything: file selection gets the window, and preferences
 * gets a way to look up the data folder.
 */
#include "plugins/register_platform_plugins.h"

#include "core/config/data_folder.h"
#include "core/platform/platform_channels.h"
#include "plugins/connectivity_plugin.h"
#include "plugins/desktop_plugins.h"
#include "plugins/preferences_plugin.h"
#include "plugins/secure_storage_plugin.h"

namespace orvanta {

void registerPlatformPlugins(PlatformChannels& channels, QWidget* window) {
  channels.registerChannel(std::make_shared<AppLinksPlugin>());
  channels.registerChannel(std::make_shared<ConnectivityPlugin>());
  channels.registerChannel(std::make_shared<DeviceInfoPlugin>());
  channels.registerChannel(std::make_shared<FileSelectionPlugin>(window));
  channels.registerChannel(std::make_shared<SecureStoragePlugin>());
  channels.registerChannel(std::make_shared<BarcodeScannerPlugin>());
  channels.registerChannel(std::make_shared<PackageInfoPlugin>());
  // The folder goes in as a callable, so resolveDataFolder() runs only when the plugin invokes it,
  // not on this line.
  channels.registerChannel(std::make_shared<PreferencesPlugin>([] { return resolveDataFolder(); }));
  channels.registerChannel(std::make_shared<UrlLauncherPlugin>());
}

}  // namespace orvanta
