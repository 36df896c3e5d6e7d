#pragma once

#include "core/security/user.h"
#include "features/users/domain/repositories/user_repository.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;
struct UserModel;

// The accounts of the users table, read and written through UsersDao. Synchronous: every call
// runs on the database worker, inside the repository's transaction where it has one.
//
// An engine or mapping error becomes a DatabaseException whose message is the operation's Arabic
// prefix followed by the error text, with the operation's code (USERS_READ_ERROR,
// USER_CREATE_ERROR, ...). The refusals an operation raises itself ("USER_NOT_FOUND",
// "USERNAME_EXISTS") pass through unchanged. A stored role text that is no role fails the read.
class UserLocalDataSource {
 public:
  explicit UserLocalDataSource(AppDatabase& db) : db_(db) {}

  // Every account that is not deleted, active or not, in the database's order.
  [[nodiscard]] std::vector<User> getAllUsers() const;
  [[nodiscard]] bool hasUsers() const;
  [[nodiscard]] std::optional<User> getUserById(const QString& id) const;
  [[nodiscard]] std::optional<User> getUserByUsername(const QString& username) const;
  // Active administrators that are not deleted.
  [[nodiscard]] int64_t countActiveAdmins() const;

  void updateLastLogin(const QString& id) const;
  void updateFailedLoginAttempts(const QString& id, int64_t count) const;
  void lockUser(const QString& id, const DateTime& until) const;
  void unlockUser(const QString& id) const;

  // `username` is stored trimmed. A name held by any account, deleted ones included, is refused
  // with "USERNAME_EXISTS".
  [[nodiscard]] User createUser(const QString& username, const QString& passwordHash, UserRole role) const;
  [[nodiscard]] User updateUser(const UserUpdate& update) const;
  void deleteUser(const QString& userId) const;
  void changePassword(const QString& userId, const QString& passwordHash) const;

 private:
  // The refusal of `username` for the account `ownId` (none for a new account).
  void requireFreeUsername(const QString& username, const std::optional<QString>& ownId) const;
  [[nodiscard]] UserModel requireStored(const QString& userId) const;

  AppDatabase& db_;
};

}  // namespace orvanta
