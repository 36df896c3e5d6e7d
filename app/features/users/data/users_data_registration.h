#pragma once

namespace orvanta {

class ServiceRegistry;

// The accounts' data side, each a lazily created single instance: UserRepository and
// UserPermissionGrantsRepository over the database, and the sign-in and account use cases
// (AuthenticateUser, CheckHasUsers, CreateFirstAdmin, CreateUser, UpdateUser, DeleteUser,
// ResetUserPassword) over the user repository.
void registerUsersDataDependencies(ServiceRegistry& registry);

}  // namespace orvanta
