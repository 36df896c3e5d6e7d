#pragma once

class QWidget;

namespace orvanta {

class AppRouter;
class ServiceRegistry;
struct RouteMatch;

// The settings screen's state holders (a new one per screen: the settings, the backup section's
// and the setup checklist's) and the pages of "/settings" and "/setup-wizard". Registers only
// what the registry does not hold yet.
void registerSettingsPresentationDependencies(ServiceRegistry& registry);

[[nodiscard]] QWidget* buildSettingsPage(const RouteMatch& match, AppRouter& router);
[[nodiscard]] QWidget* buildSetupWizardPage(AppRouter& router);

}  // namespace orvanta
