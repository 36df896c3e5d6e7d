/*
 * Maps a user's role and remembered overrides to the four flags that decide which purchasing
 * actions are shown.
 */
#include "features/purchasing/presentation/widgets/purchasing_permissions.h"

#include "core/utils/permission_checker.h"

namespace orvanta {

PurchasingPermissions PurchasingPermissions::forUser(const std::optional<User>& user) {
  if (!user) return {};
  const PermissionChecker checker;
  const PermissionOverrides remembered{.userId = user->id};
  // Filled by position, so the order must match the fields in the struct; all four are bool, and a
  // swap would still compile.
  return {checker.hasPermission(user->role, Permission::manageSuppliers, remembered),
          checker.hasPermission(user->role, Permission::managePurchaseInvoices, remembered),
          checker.hasPermission(user->role, Permission::receivePurchaseGoods, remembered),
          checker.hasPermission(user->role, Permission::paySuppliers, remembered)};
}

}  // namespace orvanta
