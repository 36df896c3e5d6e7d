#pragma once

#include "core/usecases/usecase.h"
#include "features/users/domain/repositories/user_repository.h"

#include <QString>

#include <memory>
#include <optional>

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

class AuthenticateUser : public RepositoryUseCase<UserRepository, User, AuthenticateUserParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<User> call(const AuthenticateUserParams& params) override;
};

class CheckHasUsers : public RepositoryUseCase<UserRepository, bool, NoParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<bool> call(const NoParams& params) override;
};

class CreateUser : public RepositoryUseCase<UserRepository, User, CreateUserParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<User> call(const CreateUserParams& params) override;
};

// The administrator of a new data folder; refused once any account exists.
class CreateFirstAdmin : public RepositoryUseCase<UserRepository, User, CreateFirstAdminParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<User> call(const CreateFirstAdminParams& params) override;
};

class UpdateUser : public RepositoryUseCase<UserRepository, User, UpdateUserParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<User> call(const UpdateUserParams& params) override;
};

class DeleteUser : public RepositoryUseCase<UserRepository, void, DeleteUserParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<void> call(const DeleteUserParams& params) override;
};

class ResetUserPassword : public RepositoryUseCase<UserRepository, void, ResetUserPasswordParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<void> call(const ResetUserPasswordParams& params) override;
};

// The refusal of a user name or a password shorter than the least length, or none.
[[nodiscard]] std::optional<Failure> usernameLengthRefusal(const QString& username);
[[nodiscard]] std::optional<Failure> passwordLengthRefusal(const QString& password);
// The refusal of a new account's name and password, or none when both may be used.
[[nodiscard]] std::optional<Failure> newAccountRefusal(const QString& username, const QString& password);

}  // namespace orvanta
