/*
 * Fills the service registry with factories for the accounts' data side, where each factory looks
 * up what it needs when it runs and not at registration, so AppDatabase has to be obtainable only
 * by the time one of these services is first requested.
 */
#include "features/users/data/users_data_registration.h"

#include "core/database/app_database.h"
#include "core/di/service_registry.h"
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/usecases/user_usecases.h"

namespace orvanta {

namespace {

// A use case built over the registry's UserRepository.
template <class T>
void registerUserUseCase(ServiceRegistry& registry) {
  // The repository is asked for by its interface, so the use cases share the single instance
  // registered below and T needs a constructor taking that pointer.
  registry.registerLazySingleton<T>([](ServiceRegistry& r) { return std::make_shared<T>(r.get<UserRepository>()); });
}

}  // namespace

void registerUsersDataDependencies(ServiceRegistry& registry) {
  registry.registerLazySingleton<UserRepository>(
      [](ServiceRegistry& r) { return std::make_shared<UserRepositoryImpl>(r.get<AppDatabase>()); });
  registry.registerLazySingleton<UserPermissionGrantsRepository>(
      [](ServiceRegistry& r) { return std::make_shared<UserPermissionGrantsRepositoryImpl>(r.get<AppDatabase>()); });
  registerUserUseCase<AuthenticateUser>(registry);
  registerUserUseCase<CheckHasUsers>(registry);
  registerUserUseCase<CreateFirstAdmin>(registry);
  registerUserUseCase<CreateUser>(registry);
  registerUserUseCase<UpdateUser>(registry);
  registerUserUseCase<DeleteUser>(registry);
  registerUserUseCase<ResetUserPassword>(registry);
}

}  // namespace orvanta
