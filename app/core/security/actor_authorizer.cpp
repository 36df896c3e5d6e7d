#include "core/security/actor_authorizer.h"

#include "core/database/app_database.h"
#include "core/database/daos/user_permission_grants_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/error/exceptions.h"
#include "core/utils/permission_checker.h"

namespace orvanta {

namespace {

PermissionException denied() {
  return PermissionException(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
}

}  // namespace

void requireActorPermissionNow(AppDatabase& db, const QString& actorUserId, Permission permission) {
  const QString id = actorUserId.trimmed();
  if (id.isEmpty()) throw denied();
  const auto account = db.dao<UsersDao>().getUserById(id);
  if (!account || !account->isActive || account->isDeleted) throw denied();

  std::vector<std::pair<bool, QString>> rows;
  for (const auto& row : db.dao<UserPermissionGrantsDao>().getForUser(account->id)) {
    rows.emplace_back(row.granted, row.permission);
  }
  PermissionOverrides overrides;
  overrides.grants = overridesFromStorage(rows);
  if (!PermissionChecker().hasPermission(userRoleFromString(account->role), permission, overrides)) {
    throw denied();
  }
}

QFuture<void> requireActorPermission(AppDatabase& db, const QString& actorUserId, Permission permission) {
  return db.run([actorUserId, permission](AppDatabase& d) { requireActorPermissionNow(d, actorUserId, permission); });
}

QFuture<void> ActorAuthorizer::require(const std::optional<QString>& actorUserId, Permission permission) const {
  return requireActorPermission(db_, actorUserId.value_or(QString()), permission);
}

}  // namespace orvanta
