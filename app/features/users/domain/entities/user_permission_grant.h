#pragma once

#include "core/security/permission.h"

#include <QString>

namespace orvanta {

// One stored override of one user's right: granted true adds the right to the role's set, false
// withdraws it. A right without an override follows the role.
struct UserPermissionGrant {
  QString userId;
  Permission permission = Permission::viewSessions;
  bool granted = false;

  friend bool operator==(const UserPermissionGrant&, const UserPermissionGrant&) = default;
};

// An edited set of overrides: a right mapped to none goes back to the role's default.
using PermissionOverrideEdits = std::map<Permission, std::optional<bool>>;

}  // namespace orvanta
