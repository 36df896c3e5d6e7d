/*
 * Wires the sign-in, first-administrator and accounts screens into the service registry and the
 * router. Registration only stores lambdas: cubits are made when something asks the registry for
 * them, and pages when a route's builder is called. The three page builders share the one
 * AuthCubit, while the accounts page gets its own UsersCubit and, through a factory, new grants
 * cubits. Because the lambdas hold the registry by reference, it has to outlive the page builders
 * and the accounts screen.
 */
#include "features/users/presentation/users_presentation_registration.h"

#include "core/config/preferences_store.h"
#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "core/navigation/app_route.h"
#include "core/navigation/app_router.h"
#include "core/security/actor_authorizer.h"
#include "core/widgets/app_page_frame.h"
#include "features/users/domain/repositories/user_permission_grants_repository.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "features/users/presentation/cubit/auth_cubit.h"
#include "features/users/presentation/cubit/user_permission_grants_cubit.h"
#include "features/users/presentation/cubit/users_cubit.h"
#include "features/users/presentation/screens/first_admin_setup_screen.h"
#include "features/users/presentation/screens/login_screen.h"
#include "features/users/presentation/screens/users_screen.h"

#include <QWidget>

namespace orvanta {

void registerUsersPresentationDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<AuthCubit>([](ServiceRegistry& r) {
    return std::make_shared<AuthCubit>(r.get<AuthenticateUser>(), r.get<CheckHasUsers>(),
                                       r.get<UserPermissionGrantsRepository>());
  });
  // The cast shares ownership with the AuthCubit entry, so both keys lead to one object and one
  // sign-in state.
  registry.registerLazySingleton<SignInStateSource>([](ServiceRegistry& r) {
    return std::static_pointer_cast<SignInStateSource>(r.get<AuthCubit>());
  });
  registry.registerFactory<UserPermissionGrantsCubit>([](ServiceRegistry& r) {
    auto database = r.get<AppDatabase>();
    // The deleter holds the database pointer, so the database stays alive at least until the
    // authorizer built on it has been deleted. A plain make_shared would not give that guarantee.
    auto authorizer = std::shared_ptr<ActorAuthorizer>(new ActorAuthorizer(*database),
                                                       [database](ActorAuthorizer* p) { delete p; });
    return std::make_shared<UserPermissionGrantsCubit>(r.get<UserPermissionGrantsRepository>(), authorizer);
  });
  registry.registerFactory<UsersCubit>([](ServiceRegistry& r) {
    // Held weakly, so a UsersCubit does not prolong the life of the AuthCubit. The lambda reads
    // the user when it is called, so a later sign-in or sign-out is seen; with the cubit gone or
    // nobody signed in it answers nullopt.
    std::weak_ptr<AuthCubit> auth = r.get<AuthCubit>();
    return std::make_shared<UsersCubit>(r.get<CreateUser>(), r.get<DeleteUser>(), r.get<ResetUserPassword>(),
                                        r.get<UpdateUser>(), r.get<UserRepository>(),
                                        [auth]() -> std::optional<QString> {
                                          const auto cubit = auth.lock();
                                          if (!cubit || !cubit->state().user) return std::nullopt;
                                          return cubit->state().user->id;
                                        });
  });

  AppRouter::setPageBuilder(AppRoutes::login, [&registry](const RouteMatch&, AppRouter& router) {
    return buildLoginPage(router, registry);
  });
  AppRouter::setPageBuilder(AppRoutes::firstAdminSetup, [&registry](const RouteMatch&, AppRouter& router) {
    return buildFirstAdminSetupPage(router, registry);
  });
  AppRouter::setPageBuilder(AppRoutes::users, [&registry](const RouteMatch&, AppRouter& router) {
    return buildUsersPage(router, registry);
  });
}

QWidget* buildUsersPage(AppRouter& router, ServiceRegistry& registry) {
  // The signed-in user is passed as a copy taken while the page is built, unlike the UsersCubit's
  // acting user, which is looked up at each call.
  auto* screen = new UsersScreen(registry.get<UsersCubit>(), registry.get<AuthCubit>()->state().user,
                                 [&registry] { return registry.get<UserPermissionGrantsCubit>(); });
  // The screen's own header carries the title; the frame adds only its back arrow or menu to it.
  auto* frame = AppPageFrame::aroundScreen(router, screen);
  frame->setObjectName(QStringLiteral("page-users"));
  return frame;
}

QWidget* buildLoginPage(AppRouter& router, ServiceRegistry& registry) {
  // The screen gets the cubit by dereference and no share in it, so it relies on the registry
  // keeping the single instance. The start page after sign-in depends on the user, hence
  // landingRouteFor.
  return new LoginScreen(*registry.get<AuthCubit>(), router.edition() == AppEdition::retail,
                         [&router](const User& user) { router.go(router.landingRouteFor(user)); });
}

QWidget* buildFirstAdminSetupPage(AppRouter& router, ServiceRegistry& registry) {
  FirstAdminSetupScreen::Actions actions;
  actions.createFirstAdmin = registry.get<CreateFirstAdmin>();
  std::shared_ptr<PreferencesStore> preferences = registry.get<PreferencesStore>();
  // The lambda owns a share of the preferences, so the store is still there when the screen runs
  // the action.
  actions.markSetupWizardPending = [preferences] {
    (void)preferences->setBool(QStringLiteral("setup_wizard_pending"), true);
  };
  actions.goToLogin = [&router] { router.go(AppRoutes::login); };
  return new FirstAdminSetupScreen(*registry.get<AuthCubit>(), std::move(actions));
}

}  // namespace orvanta
