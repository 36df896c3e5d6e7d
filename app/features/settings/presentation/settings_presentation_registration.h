#pragma once

#include "features/settings/presentation/cubit/settings_cubit.h"

#include <QFuture>

#include <memory>

class QWidget;

namespace orvanta {

class AppDatabase;
class AppRouter;
class ServiceRegistry;
class SignInStateSource;
struct RouteMatch;

// Whether the user whom `signIn` has signed in now may change the settings: the account is read
// afresh (active, not deleted, its role and overrides as stored now), as every guarded write reads
// it. False with no one signed in, no sign-in state or no database.
[[nodiscard]] QFuture<bool> signedInUserMayChangeSettings(const std::weak_ptr<SignInStateSource>& signIn,
                                                          const std::weak_ptr<AppDatabase>& database);
// What the user whom `signIn` has signed in now may save on the settings screen, from the account
// as stored now: full with the settings right, limited without it, none for an account that is
// gone, inactive or deleted (and with no one signed in, no sign-in state or no database).
[[nodiscard]] QFuture<SettingsRight> signedInSettingsRight(const std::weak_ptr<SignInStateSource>& signIn,
                                                           const std::weak_ptr<AppDatabase>& database);

// The settings screen's state holders (a new one per screen: the settings, the backup section's
// and the setup checklist's) and the pages of "/settings" and "/setup-wizard". Called once, from
// the composition root.
void registerSettingsPresentationDependencies(ServiceRegistry& registry);

[[nodiscard]] QWidget* buildSettingsPage(const RouteMatch& match, AppRouter& router, ServiceRegistry& registry);
[[nodiscard]] QWidget* buildSetupWizardPage(AppRouter& router, ServiceRegistry& registry);

}  // namespace orvanta
