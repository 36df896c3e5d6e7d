#pragma once

class QWidget;

namespace orvanta {

class AppRouter;
class ServiceRegistry;

// The users and audit objects of the core registration, each once: UserRepository,
// UserPermissionGrantsRepository, the sign-in use cases, AuditRepository, AuditLogger and
// LogAuditEvent as lazy single instances; the one AuthCubit, which is also the SignInStateSource
// of the router; a new UserPermissionGrantsCubit at every request. Hands the router the pages of
// "/login", "/first-admin-setup", "/users" and "/monitoring" and installs its record of refused administrator tools.
void registerUsersCoreDependencies(ServiceRegistry& registry);

// The account use cases of the account screens (CreateFirstAdmin, CreateUser, UpdateUser,
// DeleteUser, ResetUserPassword) and a new UsersCubit per request, which names the user signed in
// to the shared AuthCubit as the acting user; each registered only when missing.
void registerUsersPresentationDependencies(ServiceRegistry& registry);

// The pages of "/login" and "/first-admin-setup". Without a registered AuthCubit (a router under
// test with a stand-in sign-in state) they are empty pages named "page-login" and
// "page-firstAdminSetup".
QWidget* buildLoginPage(AppRouter& router);
QWidget* buildFirstAdminSetupPage(AppRouter& router);

// The accounts page of "/users", in the application's page frame.
QWidget* buildUsersPage(AppRouter& router);

}  // namespace orvanta
