#pragma once

#include "core/state/cubit.h"
#include "features/users/domain/entities/user_permission_grant.h"

#include <QFuture>

#include <memory>
#include <optional>

namespace orvanta {

class ActorAuthorizer;
class UserPermissionGrantsRepository;

// The stored overrides of the user being edited on the users screen. A new holder per opening.
class UserPermissionGrantsCubit : public Cubit<PermissionGrants> {
 public:
  UserPermissionGrantsCubit(std::shared_ptr<UserPermissionGrantsRepository> repository,
                            std::shared_ptr<ActorAuthorizer> authorizer);

  // On success the state becomes the user's stored overrides; a failure leaves it as it was.
  QFuture<Result<void>> load(const QString& userId);
  // The acting user needs updateUser. Writes only the edits that differ from the state, then
  // reloads and hands the reloaded overrides to PermissionChecker for that user id, so a signed-in
  // session of that user sees them at once.
  QFuture<Result<void>> save(const std::optional<QString>& actorUserId, const PermissionOverrideEdits& overrides,
                             const QString& userId);

 private:
  std::shared_ptr<UserPermissionGrantsRepository> repository_;
  std::shared_ptr<ActorAuthorizer> authorizer_;
};

}  // namespace orvanta
