#pragma once

#include "core/database/tables/user_permission_grants_table.h"

#include <vector>

namespace orvanta {

class AppDatabase;

// Per-user overrides of rights, one row per user and right. Worker only. Removing an override is
// the grants feature's own delete.
class UserPermissionGrantsDao {
 public:
  explicit UserPermissionGrantsDao(AppDatabase& db);

  // Every row of the user, granted or withdrawn, in no stated order.
  [[nodiscard]] std::vector<UserPermissionGrantModel> getForUser(const QString& userId) const;
  // Inserts the pair, or overwrites its `granted` when the pair exists.
  void upsertGrant(const UserPermissionGrantsCompanion& row) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
