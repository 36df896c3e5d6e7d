#pragma once

class QWidget;

namespace orvanta {

class AppRouter;
class ServiceRegistry;

// The accounts' screen side: the one AuthCubit, which is also the SignInStateSource of the
// router, as a lazy single instance; a new UserPermissionGrantsCubit and a new UsersCubit (which
// names the user signed in to the shared AuthCubit as the acting user) at every request; and the
// pages of "/login", "/first-admin-setup" and "/users".
void registerUsersPresentationDependencies(ServiceRegistry& registry);

// The pages of "/login" and "/first-admin-setup", over the AuthCubit, the first-administrator
// use case and the preferences of `registry`.
QWidget* buildLoginPage(AppRouter& router, ServiceRegistry& registry);
QWidget* buildFirstAdminSetupPage(AppRouter& router, ServiceRegistry& registry);

// The accounts page of "/users", in the application's page frame.
QWidget* buildUsersPage(AppRouter& router, ServiceRegistry& registry);

}  // namespace orvanta
