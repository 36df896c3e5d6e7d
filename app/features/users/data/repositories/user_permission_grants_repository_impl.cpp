/*
 * Exposes the permission overrides as futures, running the data source as a database operation. A
 * blank user id is answered at once with a validation failure and never reaches the database.
 */
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"

#include "core/database/repository_operation.h"
#include "core/error/future_result.h"
#include "features/users/data/datasources/user_permission_grants_local_data_source.h"

namespace orvanta {

namespace {

const QString kGrantsPrefix = QStringLiteral("فشل حفظ صلاحيات المستخدم");

// An id of only spaces counts as blank. An empty optional means the call may go on.
std::optional<Failure> blankUserRefusal(const QString& userId) {
  if (userId.trimmed().isEmpty()) return ValidationFailure(QStringLiteral("معرّف المستخدم مطلوب"));
  return std::nullopt;
}

}  // namespace

Future<std::vector<UserPermissionGrant>> UserPermissionGrantsRepositoryImpl::getGrantsForUser(const QString& userId) {
  if (auto refusal = blankUserRefusal(userId)) return readyResult<std::vector<UserPermissionGrant>>(*refusal);
  // The id is captured by value because the work can run after this call has returned and the
  // caller's string is gone.
  return runRepositoryOperation<std::vector<UserPermissionGrant>>(*db_, kGrantsPrefix, [userId](AppDatabase& d) {
    return UserPermissionGrantsLocalDataSource(d).getForUser(userId);
  });
}

Future<void> UserPermissionGrantsRepositoryImpl::saveOverrides(const PermissionOverrideEdits& overrides,
                                                               const QString& userId) {
  if (auto refusal = blankUserRefusal(userId)) return readyResult<void>(*refusal);
  // The edits are copied for the same reason.
  return runRepositoryOperation<void>(*db_, kGrantsPrefix, [overrides, userId](AppDatabase& d) {
    UserPermissionGrantsLocalDataSource(d).saveOverrides(overrides, userId);
  });
}

}  // namespace orvanta
