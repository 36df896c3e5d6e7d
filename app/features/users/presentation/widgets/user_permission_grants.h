#pragma once

#include "core/security/permission.h"
#include "features/users/domain/entities/user_permission_grant.h"
#include "core/security/user_role.h"

#include <QWidget>

#include <array>
#include <functional>

namespace orvanta {

class AppSegmentedControl;
class AppText;

// The twelve customer rights an administrator may override per user, in the editor's order.
[[nodiscard]] const std::array<Permission, 12>& customerPermissionOverrides();

// The per-user overrides of the customer rights: for each, what the role grants by itself and a
// choice of "افتراضي" (follow the role), "منح" (grant) or "سحب" (withdraw). Keeps no state: each
// choice hands the whole new map of the twelve rights to `onChanged`, and the owner passes the
// map back with setOverrides. Shows nothing when the signed-in user may not manage users.
// Each row's choice is keyed "grant-<right name>". The retail edition shows no package rights.
class UserPermissionGrantsEditor : public QWidget {
  Q_OBJECT

 public:
  UserPermissionGrantsEditor(UserRole role, PermissionOverrideEdits overrides,
                       std::function<void(PermissionOverrideEdits)> onChanged, bool canManageUsers,
                       QWidget* parent = nullptr);

  void setRole(UserRole role);
  void setOverrides(PermissionOverrideEdits overrides);

 private:
  void refresh();

  UserRole role_;
  PermissionOverrideEdits overrides_;
  std::function<void(PermissionOverrideEdits)> onChanged_;
  std::vector<Permission> shown_;  // the rights with a row, in the rows' order
  std::vector<AppSegmentedControl*> choices_;
  std::vector<AppText*> defaults_;
};

}  // namespace orvanta
