#pragma once

#include "core/utils/account_lockout_service.h"
#include "core/utils/password_hasher.h"
#include "features/users/domain/repositories/user_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;

// Accounts over the local database. Each operation reads, checks and writes in one request to
// the database worker (one transaction for the writes); the Argon2id work runs on its own
// short-lived thread between those requests, never on the worker or the caller's thread.
//
// Sign-in keeps the lockout state in the account's row only: the fifth wrong password in a row
// locks the account for 1800 seconds, and a successful sign-in or a password reset clears the
// count. Failures: NotFoundFailure "المستخدم غير موجود", ConflictFailure "USERNAME_EXISTS",
// "LAST_ACTIVE_ADMIN" and "USERS_ALREADY_EXIST", PermissionFailure for a refused actor,
// AuthenticationFailure ("AUTH_ERROR") for every refused sign-in, and DatabaseFailure,
// EncryptionFailure or UnexpectedFailure for the rest.
class UserRepositoryImpl : public UserRepository {
 public:
  explicit UserRepositoryImpl(std::shared_ptr<AppDatabase> db, AccountLockoutService lockout = AccountLockoutService());

  Future<std::vector<User>> getAllUsers() override;
  Future<bool> hasUsers() override;
  Future<User> authenticateUser(const QString& username, const QString& password) override;
  Future<User> createFirstAdmin(const QString& username, const QString& password) override;
  Future<User> createUser(const QString& actorUserId, const QString& username, const QString& password,
                          UserRole role) override;
  Future<User> updateUser(const QString& actorUserId, const UserUpdate& update) override;
  Future<void> deleteUser(const QString& actorUserId, const QString& userId) override;
  Future<void> resetUserPassword(const QString& actorUserId, const QString& userId,
                                 const QString& newPassword) override;

 private:
  // Hashes `password` off the worker, then writes the new account; `actorUserId` none for the
  // first administrator.
  Future<User> insertAccount(std::optional<QString> actorUserId, const QString& username, const QString& password,
                             UserRole role);

  std::shared_ptr<AppDatabase> db_;
  PasswordHasher hasher_;
  AccountLockoutService lockout_;
};

}  // namespace orvanta
