/*
 * Loads and saves the permission overrides of one user, each a row saying whether a right is
 * granted. Loading turns stored names back into permissions; saving applies a set of edits in one
 * transaction, so either all of them take effect or none. Both run through the same error map.
 */
#include "features/users/data/datasources/user_permission_grants_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/user_permission_grants_dao.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"

namespace orvanta {

namespace {

// An engine error comes out as a DatabaseException of its text.
const FailureMap kEngineErrors = FailureMap()
                                     .passing({Thrown::programmingError, Thrown::appException})
                                     .otherwise(FailureKind::Database, FailureText::kept(), FailureCode::standard());

// Application exceptions keep their own type and code; anything else that is not a programming
// error is taken as an engine error.
template <class Work>
auto engineErrorsAsDatabase(Work&& work) -> decltype(work()) {
  return wrappingErrors(kEngineErrors, std::forward<Work>(work));
}

}  // namespace

std::vector<UserPermissionGrant> UserPermissionGrantsLocalDataSource::getForUser(const QString& userId) const {
  return engineErrorsAsDatabase([&] {
    std::vector<UserPermissionGrant> grants;
    for (const auto& row : db_.dao<UserPermissionGrantsDao>().getForUser(userId)) {
      // An unknown name gives an empty optional, so a row left from a removed right does not fail
      // the whole load.
      if (const auto permission = permissionFromName(row.permission)) {
        grants.push_back(UserPermissionGrant{row.userId, *permission, row.granted});
      }
    }
    return grants;
  });
}

// `overrides` holds edits, not the full set: a permission missing from it keeps its row.
void UserPermissionGrantsLocalDataSource::saveOverrides(const PermissionOverrideEdits& overrides,
                                                        const QString& userId) const {
  engineErrorsAsDatabase([&] {
    db_.transaction([&] {
      for (const auto& [permission, flag] : overrides) {
        // Tests whether a flag is present, not whether it is true. A present false is stored as a
        // row with granted = false, while an empty flag deletes the row, leaving no override.
        if (flag) {
          db_.dao<UserPermissionGrantsDao>().upsertGrant(
              UserPermissionGrantsCompanion::insert(userId, permissionName(permission), *flag));
        } else {
          (void)db_.userPermissionGrants().deleteWhere("WHERE \"user_id\" = ? AND \"permission\" = ?",
                                                       {userId, permissionName(permission)});
        }
      }
    });
  });
}

}  // namespace orvanta
