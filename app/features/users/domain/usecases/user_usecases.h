#pragma once

#include "core/usecases/usecase.h"
#include "features/users/domain/repositories/user_repository.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

// The account use cases. Each checks its inputs, answering a ValidationFailure
// ("VALIDATION_ERROR") before the repository is asked; lengths count the characters of the text
// as passed, before trimming. The acting user's rights are the repository's to check.

struct AuthenticateUserParams {
  QString username;
  QString password;
  friend bool operator==(const AuthenticateUserParams&, const AuthenticateUserParams&) = default;
};

struct CreateUserParams {
  std::optional<QString> actorUserId;
  QString username;
  QString password;
  UserRole role = UserRole::employee;
  friend bool operator==(const CreateUserParams&, const CreateUserParams&) = default;
};

struct CreateFirstAdminParams {
  QString username;
  QString password;
  friend bool operator==(const CreateFirstAdminParams&, const CreateFirstAdminParams&) = default;
};

struct UpdateUserParams {
  std::optional<QString> actorUserId;
  QString userId;
  std::optional<QString> username = std::nullopt;
  std::optional<UserRole> role = std::nullopt;
  std::optional<bool> isActive = std::nullopt;
  friend bool operator==(const UpdateUserParams&, const UpdateUserParams&) = default;
};

struct DeleteUserParams {
  std::optional<QString> actorUserId;
  QString userId;
  friend bool operator==(const DeleteUserParams&, const DeleteUserParams&) = default;
};

struct ResetUserPasswordParams {
  std::optional<QString> actorUserId;
  QString userId;
  QString newPassword;
  friend bool operator==(const ResetUserPasswordParams&, const ResetUserPasswordParams&) = default;
};

// The shortest user name and password an account accepts.
inline constexpr int kMinUsernameLength = 3;
inline constexpr int kMinPasswordLength = 8;

class AuthenticateUser : public UseCase<User, AuthenticateUserParams> {
 public:
  explicit AuthenticateUser(std::shared_ptr<UserRepository> repository);
  Future<User> call(const AuthenticateUserParams& params) override;

 private:
  std::shared_ptr<UserRepository> repository_;
};

class CheckHasUsers : public UseCase<bool, NoParams> {
 public:
  explicit CheckHasUsers(std::shared_ptr<UserRepository> repository);
  Future<bool> call(const NoParams& params) override;

 private:
  std::shared_ptr<UserRepository> repository_;
};

class CreateUser : public UseCase<User, CreateUserParams> {
 public:
  explicit CreateUser(std::shared_ptr<UserRepository> repository);
  Future<User> call(const CreateUserParams& params) override;

 private:
  std::shared_ptr<UserRepository> repository_;
};

// The administrator of a new data folder; refused once any account exists.
class CreateFirstAdmin : public UseCase<User, CreateFirstAdminParams> {
 public:
  explicit CreateFirstAdmin(std::shared_ptr<UserRepository> repository);
  Future<User> call(const CreateFirstAdminParams& params) override;

 private:
  std::shared_ptr<UserRepository> repository_;
};

class UpdateUser : public UseCase<User, UpdateUserParams> {
 public:
  explicit UpdateUser(std::shared_ptr<UserRepository> repository);
  Future<User> call(const UpdateUserParams& params) override;

 private:
  std::shared_ptr<UserRepository> repository_;
};

class DeleteUser : public UseCase<void, DeleteUserParams> {
 public:
  explicit DeleteUser(std::shared_ptr<UserRepository> repository);
  Future<void> call(const DeleteUserParams& params) override;

 private:
  std::shared_ptr<UserRepository> repository_;
};

class ResetUserPassword : public UseCase<void, ResetUserPasswordParams> {
 public:
  explicit ResetUserPassword(std::shared_ptr<UserRepository> repository);
  Future<void> call(const ResetUserPasswordParams& params) override;

 private:
  std::shared_ptr<UserRepository> repository_;
};

// The refusal of a new account's name and password, or none when both may be used.
[[nodiscard]] std::optional<Failure> newAccountRefusal(const QString& username, const QString& password);

}  // namespace orvanta
