#pragma once

#include <QFuture>

#include <memory>

class QWidget;

namespace orvanta {

class AppDatabase;
class AppRouter;
class ServiceRegistry;

// Whether the user signed in now may change the settings: the account is read afresh (active, not
// deleted, its role and overrides as stored now), as every guarded write reads it. False with no
// one signed in or no database.
[[nodiscard]] QFuture<bool> signedInUserMayChangeSettings(const std::weak_ptr<AppDatabase>& database);

// The backup section's state holder (a new one per section) and, while the settings screen has
// not landed, the settings page that shows the backup section on its own.
void registerSettingsPresentationDependencies(ServiceRegistry& registry);

[[nodiscard]] QWidget* buildBackupSettingsPage(AppRouter& router);

}  // namespace orvanta
