#pragma once

#include "core/error/result.h"
#include "features/users/domain/entities/user_permission_grant.h"

#include <vector>

namespace orvanta {

// The stored overrides of one user. A user id that is blank is refused with
// ValidationFailure "معرّف المستخدم مطلوب"; the id is passed on untrimmed.
class UserPermissionGrantsRepository {
 public:
  virtual ~UserPermissionGrantsRepository() = default;

  [[nodiscard]] virtual Future<std::vector<UserPermissionGrant>> getGrantsForUser(const QString& userId) = 0;
  // One transaction over the edits in key order: none deletes the override, a flag writes it.
  // When one row fails, none of the edits is stored.
  [[nodiscard]] virtual Future<void> saveOverrides(const PermissionOverrideEdits& overrides,
                                                   const QString& userId) = 0;
};

}  // namespace orvanta
