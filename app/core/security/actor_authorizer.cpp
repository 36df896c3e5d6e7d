/*
 * Checks an acting user against the stored account at the moment of the call. activeActorNow loads
 * the account and its overrides, and the require functions build on it, each adding a condition
 * and throwing when it is not met. The "Now" functions work directly on the database they are
 * given; requireActorPermission queues the same check through db.run and returns a future.
 */
#include "core/security/actor_authorizer.h"

#include "core/database/app_database.h"
#include "core/database/daos/user_permission_grants_dao.h"
#include "core/database/tables/users_table.h"
#include "core/error/exceptions.h"
#include "core/utils/permission_checker.h"

namespace orvanta {

namespace {

PermissionException denied() {
  return PermissionException(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
}

}  // namespace

bool ActingAccount::holds(Permission permission) const {
  PermissionOverrides given;
  given.grants = overrides;
  return PermissionChecker().hasPermission(role, permission, given);
}

bool ActingAccount::withdrew(Permission permission) const {
  // An override maps a right to true (given) or false (taken away). A right with no entry is not
  // withdrawn, even if the role lacks it.
  const auto found = overrides.find(permission);
  return found != overrides.end() && !found->second;
}

std::optional<ActingAccount> activeActorNow(AppDatabase& db, const QString& actorUserId) {
  const QString id = actorUserId.trimmed();
  if (id.isEmpty()) return std::nullopt;
  // Deleted rows too, so that a deleted account signed in somewhere is told apart and reported.
  const auto account = db.users().lookup("WHERE \"id\" = ?", {id});
  if (!account) return std::nullopt;
  if (!account->isActive || account->isDeleted) {
    // Reports before returning none, since callers get the same empty answer as for an unknown id
    // and could not tell the cases apart.
    AccountRevocations::instance().report(account->id, account->isDeleted);
    return std::nullopt;
  }

  std::vector<std::pair<bool, QString>> rows;
  for (const auto& row : db.dao<UserPermissionGrantsDao>().getForUser(account->id)) {
    rows.emplace_back(row.granted, row.permission);
  }
  return ActingAccount{account->id, userRoleFromString(account->role), overridesFromStorage(rows)};
}

ActingAccount requireActiveActorNow(AppDatabase& db, const QString& actorUserId) {
  std::optional<ActingAccount> account = activeActorNow(db, actorUserId);
  if (!account) throw denied();
  return std::move(*account);
}

void requireActorPermissionNow(AppDatabase& db, const QString& actorUserId, Permission permission) {
  if (!requireActiveActorNow(db, actorUserId).holds(permission)) throw denied();
}

void requireAdministratorPermissionNow(AppDatabase& db, const QString& actorUserId, Permission permission,
                                       const QString& notAdministrator) {
  const ActingAccount account = requireActiveActorNow(db, actorUserId);
  // The right is tested before the role: a non-administrator without it gets the general refusal,
  // and only one who holds it gets the notAdministrator text.
  if (!account.holds(permission)) throw denied();
  if (account.role != UserRole::admin) throw PermissionException(notAdministrator);
}

QFuture<void> requireActorPermission(AppDatabase& db, const QString& actorUserId, Permission permission) {
  // Captures the id by value, because the reference may be gone by the time the worker runs the
  // check.
  return db.run([actorUserId, permission](AppDatabase& d) { requireActorPermissionNow(d, actorUserId, permission); });
}

QFuture<void> ActorAuthorizer::require(const std::optional<QString>& actorUserId, Permission permission) const {
  return requireActorPermission(db_, actorUserId.value_or(QString()), permission);
}

AccountRevocations& AccountRevocations::instance() {
  // Allocated once and never deleted, so a report made while the process is shutting down still
  // finds a live object.
  static AccountRevocations* const revocations = new AccountRevocations();
  return *revocations;
}

void AccountRevocations::report(const QString& userId, bool deleted) { emit revoked(userId, deleted); }

}  // namespace orvanta
