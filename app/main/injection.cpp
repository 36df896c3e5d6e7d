#include "main/injection.h"

#include "core/di/core_registrations.h"
#include "core/di/service_registry.h"
#include "features/customers/presentation/customers_registration.h"
#include "features/users/presentation/users_registration.h"

namespace orvanta {

void initDependencies(ServiceRegistry& registry, const CoreDependencies& core) {
  registerCoreDependencies(registry, core);
  // The features' repositories, use cases and state holders follow here in their fixed order.
  registerUsersCoreDependencies(registry);
  registerCustomersDependencies(registry);
  // Then the registration routines of resources, sessions, cafeteria and purchasing, in that
  // order.
}

}  // namespace orvanta
