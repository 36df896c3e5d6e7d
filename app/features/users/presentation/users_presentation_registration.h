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

// The pages of "/login" and "/first-admin-setup". Without a registered AuthCubit (a router under
// test with a stand-in sign-in state) they are empty pages named "page-login" and
// "page-firstAdminSetup".
QWidget* buildLoginPage(AppRouter& router);
QWidget* buildFirstAdminSetupPage(AppRouter& router);

// The accounts page of "/users", in the application's page frame.
QWidget* buildUsersPage(AppRouter& router);

}  // namespace orvanta
