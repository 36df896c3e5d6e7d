#pragma once

#include "core/database/table.h"

namespace orvanta {

// One per-user override of one right: `permission` holds a `Permission` name and `granted` adds the
// right to the role (true) or withholds it (false). The key is the pair of user and permission, so
// at most one row exists per pair; there is no `id` column. A row goes with its user's row (ON
// DELETE CASCADE).
#define ORVANTA_USER_PERMISSION_GRANTS_COLUMNS(X)                               \
  X(userId, QString, "user_id",                                                 \
    .length(36, 36).constraintText("REFERENCES users (id) ON DELETE CASCADE"))  \
  X(permission, QString, "permission", .length(1, 100))                         \
  X(granted, bool, "granted", )

ORVANTA_DECLARE_TABLE(UserPermissionGrants, UserPermissionGrantModel, UserPermissionGrantsCompanion,
                      ORVANTA_USER_PERMISSION_GRANTS_COLUMNS,
                      static UserPermissionGrantsCompanion insert(QString userId, QString permission,
                                                                  bool granted);)

}  // namespace orvanta
