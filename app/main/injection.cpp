#include "main/injection.h"

#include "core/database/app_database.h"
#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "core/navigation/sign_in_state.h"

namespace orvanta {

namespace {

QFuture<bool> anyAccountExists(const std::shared_ptr<AppDatabase>& database) {
  return database->run([](AppDatabase& db) {
    return !db.select("SELECT 1 FROM users WHERE is_deleted = 0 LIMIT 1").empty();
  });
}

void registerSignIn(ServiceRegistry& registry) {
  // The authentication state holder takes this key when sign-in lands; one instance serves the
  // root, the router and every screen.
  registry.registerLazySingleton<SignInStateSource>([](ServiceRegistry& r) {
    auto database = r.get<AppDatabase>();
    return std::make_shared<PlaceholderSignInState>([database] { return anyAccountExists(database); });
  });
}

}  // namespace

void initDependencies(ServiceRegistry& registry, const CoreDependencies& core) {
  registerCoreDependencies(registry, core);
  // The features' repositories, use cases and state holders follow here in their fixed order.
  registerSignIn(registry);
  // Then the registration routines of resources, sessions, cafeteria and purchasing, in that
  // order.
}

}  // namespace orvanta
