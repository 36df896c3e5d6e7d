#pragma once

#include "core/error/result.h"
#include "core/security/user.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// The fields an edit changes; an absent one keeps the stored value.
struct UserUpdate {
  QString userId;
  std::optional<QString> username = std::nullopt;
  std::optional<UserRole> role = std::nullopt;
  std::optional<bool> isActive = std::nullopt;

  friend bool operator==(const UserUpdate&, const UserUpdate&) = default;
};

// Local accounts: reading, sign-in with lockout, and the account operations.
//
// Every account operation names its acting user and checks that account afresh, inside the
// transaction of its write: it must exist, be active, not be deleted and hold the operation's
// right (createUser, updateUser, deleteUser, changeUserPassword; assignRole as well to hand out
// the administrator role or to change a role). The one operation without an actor is
// createFirstAdmin, which only works on a file without accounts. The last active administrator
// can be neither deleted, deactivated nor demoted.
class UserRepository {
 public:
  virtual ~UserRepository() = default;

  // Every account that is not deleted, active or not.
  [[nodiscard]] virtual Future<std::vector<User>> getAllUsers() = 0;
  // Whether any account that is not deleted exists.
  [[nodiscard]] virtual Future<bool> hasUsers() = 0;
  // The account as stored after a successful sign-in.
  [[nodiscard]] virtual Future<User> authenticateUser(const QString& username, const QString& password) = 0;

  [[nodiscard]] virtual Future<User> createFirstAdmin(const QString& username, const QString& password) = 0;
  [[nodiscard]] virtual Future<User> createUser(const QString& actorUserId, const QString& username,
                                                const QString& password, UserRole role) = 0;
  [[nodiscard]] virtual Future<User> updateUser(const QString& actorUserId, const UserUpdate& update) = 0;
  [[nodiscard]] virtual Future<void> deleteUser(const QString& actorUserId, const QString& userId) = 0;
  [[nodiscard]] virtual Future<void> resetUserPassword(const QString& actorUserId, const QString& userId,
                                                       const QString& newPassword) = 0;
};

}  // namespace orvanta
