#pragma once

class QWidget;

namespace orvanta {

class AppRouter;
class ServiceRegistry;

// The backup section's state holder (a new one per section) and, while the settings screen has
// not landed, the settings page that shows the backup section on its own.
void registerSettingsPresentationDependencies(ServiceRegistry& registry);

[[nodiscard]] QWidget* buildBackupSettingsPage(AppRouter& router);

}  // namespace orvanta
