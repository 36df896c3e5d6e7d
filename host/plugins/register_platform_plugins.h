#pragma once

class QWidget;

namespace orvanta {

class PlatformChannels;

// Registers the nine platform plugins, each once, in their fixed order: app links, network
// connectivity, device information, file selection, secure storage, camera barcode scanning,
// package information, preferences, URL launching. `window` parents the file dialogs.
void registerPlatformPlugins(PlatformChannels& channels, QWidget* window);

}  // namespace orvanta
