#pragma once

#include "core/security/permission.h"
#include "core/security/user_role.h"

#include <QFuture>
#include <QObject>
#include <QString>

#include <optional>

namespace orvanta {

class AppDatabase;

// The check a guarded operation makes of its acting user before it reads or writes: the account
// with that id must exist, be active, not be deleted and hold `permission` by its role and the
// overrides stored for it now. Everything is read afresh on every call; the overrides remembered
// at sign-in play no part. A blank or unknown id, a deleted or inactive account and a missing
// right all end in the same PermissionException ("PERMISSION_DENIED"); a stored role text that
// is no role fails with its mapping error, so nothing is permitted. It only reads.

// An active account as stored now: its role and its own overrides.
struct ActingAccount {
  QString id;
  UserRole role = UserRole::employee;
  PermissionGrants overrides;

  // The right by the role and the overrides.
  [[nodiscard]] bool holds(Permission permission) const;
  // Whether the account's own overrides take the right away.
  [[nodiscard]] bool withdrew(Permission permission) const;
};

// On the database worker, inside the caller's transaction where it has one: the account, or none
// for a blank or unknown id and an inactive or deleted account. An inactive or deleted one is
// also reported to AccountRevocations, so a session signed in under it ends.
[[nodiscard]] std::optional<ActingAccount> activeActorNow(AppDatabase& db, const QString& actorUserId);
// The same, refusing with the PermissionException above where that gives none.
[[nodiscard]] ActingAccount requireActiveActorNow(AppDatabase& db, const QString& actorUserId);
// The same, and the account must hold `permission`.
void requireActorPermissionNow(AppDatabase& db, const QString& actorUserId, Permission permission);
// The same, and the account must be an administrator: another role holding the right is refused
// with a PermissionException of `notAdministrator`.
void requireAdministratorPermissionNow(AppDatabase& db, const QString& actorUserId, Permission permission,
                                       const QString& notAdministrator);

// From any thread: the future finishes, or fails with the exception above.
[[nodiscard]] QFuture<void> requireActorPermission(AppDatabase& db, const QString& actorUserId,
                                                   Permission permission);

// The actor check over one database, for holders of an optional acting user id.
class ActorAuthorizer {
 public:
  explicit ActorAuthorizer(AppDatabase& db) : db_(db) {}

  // No id counts as a blank one: refused.
  [[nodiscard]] QFuture<void> require(const std::optional<QString>& actorUserId, Permission permission) const;

 private:
  AppDatabase& db_;
};

// Where the actor check tells that an account it was asked about exists but is inactive or
// deleted. `revoked` may be emitted on the database worker; listeners connect queued.
class AccountRevocations : public QObject {
  Q_OBJECT

 public:
  static AccountRevocations& instance();

  void report(const QString& userId, bool deleted);

 signals:
  void revoked(const QString& userId, bool deleted);

 private:
  AccountRevocations() = default;
};

}  // namespace orvanta
