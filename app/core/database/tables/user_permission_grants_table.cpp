/*
 * Defines the user_permission_grants table, supplies its database handle, and builds the companion
 * for one override.
 */
#include "core/database/tables/user_permission_grants_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// With no id column, the key must be named here; a plain second insert for the same user and
// permission conflicts with the first.
ORVANTA_DEFINE_TABLE(UserPermissionGrants, "user_permission_grants", ORVANTA_USER_PERMISSION_GRANTS_COLUMNS,
                     .primaryKey({QStringLiteral("user_id"), QStringLiteral("permission")}))

TableHandle<UserPermissionGrants> AppDatabase::userPermissionGrants() { return table<UserPermissionGrants>(); }

// Fills every column, as granted has no default.
UserPermissionGrantsCompanion UserPermissionGrantsCompanion::insert(QString userId, QString permission,
                                                                    bool granted) {
  UserPermissionGrantsCompanion c;
  c.userId = std::move(userId);
  c.permission = std::move(permission);
  c.granted = granted;
  return c;
}

}  // namespace orvanta
