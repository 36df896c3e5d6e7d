/*
 * Reads a user's permission overrides and upserts single ones.
 */
#include "core/database/daos/user_permission_grants_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

UserPermissionGrantsDao& AppDatabase::userPermissionGrantsDao() { return dao<UserPermissionGrantsDao>(); }

UserPermissionGrantsDao::UserPermissionGrantsDao(AppDatabase& db) : db_(db) {}

std::vector<UserPermissionGrantModel> UserPermissionGrantsDao::getForUser(const QString& userId) const {
  // Withdrawn rows are returned along with granted ones, so the caller must look at `granted`; a
  // row's presence alone does not mean the right is held.
  return db_.userPermissionGrants().list("WHERE \"user_id\" = ?", {userId});
}

void UserPermissionGrantsDao::upsertGrant(const UserPermissionGrantsCompanion& row) const {
  db_.userPermissionGrants().upsert(row);
}

}  // namespace orvanta
