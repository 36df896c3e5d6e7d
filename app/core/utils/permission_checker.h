#pragma once

#include "core/security/permission.h"
#include "core/security/user_role.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// Where the overrides of one question come from.
struct PermissionOverrides {
  // When given, even empty, these are the overrides and the memory is not consulted.
  std::optional<PermissionGrants> grants = std::nullopt;
  // Otherwise the overrides remembered for this user, if any.
  std::optional<QString> userId = std::nullopt;
};

// Does a user of a role, with that user's own overrides, hold a right?
//
// The role table is fixed: admin holds every right, employee a fixed 29. Overrides come either
// from the caller (`grants`, read afresh from the database by the actor check before a write) or
// from the process-wide memory filled after sign-in and emptied at logout (`userId`). Instances
// carry no state; the memory is shared by all of them and guarded by a lock, so the worker may
// ask as well as the user-interface thread.
class PermissionChecker {
 public:
  using Overrides = PermissionOverrides;

  [[nodiscard]] bool hasPermission(UserRole role, Permission permission, const Overrides& overrides = {}) const;

  // Stores a copy of `grants` for `userId`, replacing an earlier one.
  static void rememberGrants(const QString& userId, const PermissionGrants& grants);
  static void forgetGrants(const QString& userId);

 private:
  // The role's set changed by the chosen overrides, in role-table order with added rights at the
  // end; none when the role has no entry in the table.
  [[nodiscard]] static std::optional<std::vector<Permission>> effective(UserRole role, const Overrides& overrides);
};

}  // namespace orvanta
