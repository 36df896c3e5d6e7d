#pragma once

#include "core/database/tables/users_table.h"

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Local accounts, login counters and lockout. Worker only. Reads leave deleted accounts out; the
// writes by id match deleted accounts too and answer the number of rows changed. Engine errors
// (a username taken, deleted accounts included) pass up unchanged.
class UsersDao {
 public:
  explicit UsersDao(AppDatabase& db);

  [[nodiscard]] std::vector<UserModel> getAllActiveUsers() const;
  // Not deleted, active or not.
  [[nodiscard]] std::optional<UserModel> getUserById(const QString& id) const;
  // Not deleted, username compared exactly (no trimming, letter case significant).
  [[nodiscard]] std::optional<UserModel> getUserByUsername(const QString& username) const;
  // Accounts not deleted, active or not.
  [[nodiscard]] int64_t countUsers() const;

  int64_t insertUser(const UsersCompanion& row) const;
  // The whole row by id; the companion is checked as for an insert.
  bool updateUser(const UsersCompanion& row) const;

  // last_login_at and updated_at now, failed_login_attempts 0; a lock stays as it is.
  int updateLastLogin(const QString& userId) const;
  int updateFailedLoginAttempts(const QString& userId, int64_t count) const;
  // locked_until as given; the failure count stays.
  int lockUser(const QString& userId, const DateTime& lockedUntil) const;
  // failed_login_attempts 0 and locked_until null.
  int unlockUser(const QString& userId) const;
  // is_active 0, is_deleted 1.
  int softDeleteUser(const QString& userId) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
