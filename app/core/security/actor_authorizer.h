#pragma once

#include "core/security/permission.h"

#include <QFuture>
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

// On the database worker, inside the caller's transaction where it has one.
void requireActorPermissionNow(AppDatabase& db, const QString& actorUserId, Permission permission);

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

}  // namespace orvanta
