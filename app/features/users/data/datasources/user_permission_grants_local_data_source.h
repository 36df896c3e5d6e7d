#pragma once

#include "features/users/domain/entities/user_permission_grant.h"

#include <vector>

namespace orvanta {

class AppDatabase;

// Overrides rows over UserPermissionGrantsDao, on the database worker. Engine errors become a
// DatabaseException with the engine's message and "DATABASE_ERROR".
class UserPermissionGrantsLocalDataSource {
 public:
  explicit UserPermissionGrantsLocalDataSource(AppDatabase& db) : db_(db) {}

  // In the database's order; a row whose right no longer exists is skipped.
  [[nodiscard]] std::vector<UserPermissionGrant> getForUser(const QString& userId) const;
  void saveOverrides(const PermissionOverrideEdits& overrides, const QString& userId) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
