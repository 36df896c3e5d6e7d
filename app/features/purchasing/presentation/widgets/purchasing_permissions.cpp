#include "features/purchasing/presentation/widgets/purchasing_permissions.h"

#include "core/di/service_registry.h"
#include "core/utils/permission_checker.h"
#include "features/users/presentation/cubit/auth_cubit.h"

namespace orvanta {

PurchasingPermissions PurchasingPermissions::forUser(const std::optional<User>& user) {
  if (!user) return {};
  const PermissionChecker checker;
  const PermissionOverrides remembered{.userId = user->id};
  return {checker.hasPermission(user->role, Permission::manageSuppliers, remembered),
          checker.hasPermission(user->role, Permission::managePurchaseInvoices, remembered),
          checker.hasPermission(user->role, Permission::receivePurchaseGoods, remembered),
          checker.hasPermission(user->role, Permission::paySuppliers, remembered)};
}

PurchasingPermissions PurchasingPermissions::of(const AuthCubit* provided, ServiceRegistry& registry) {
  if (provided != nullptr) return forUser(provided->state().user);
  if (registry.isRegistered<AuthCubit>()) return forUser(registry.get<AuthCubit>()->state().user);
  return forUser(std::nullopt);
}

}  // namespace orvanta
