/*
 * Carries the account requests from their parameter structs to UserRepository. Sign-in, account
 * creation and renaming first test the text they were given, and a refusal comes back as an
 * already finished future, so the repository is not called for it. The remaining requests are
 * passed straight on, and what the repository answers is returned unchanged.
 */
#include "features/users/domain/usecases/user_usecases.h"

#include "core/error/future_result.h"

namespace orvanta {

namespace {

template <class T>
Future<T> refuseUser(const QString& message) {
  return readyResult<T>(ValidationFailure(message));
}

}  // namespace

std::optional<Failure> usernameLengthRefusal(const QString& username) {
  // The least length itself is accepted: a name of 3 passes and one of 2 is refused. Spaces count,
  // so two spaces and a letter pass here.
  if (username.size() >= kMinUsernameLength) return std::nullopt;
  return ValidationFailure(QStringLiteral("اسم المستخدم يجب أن يكون 3 أحرف على الأقل"));
}

std::optional<Failure> passwordLengthRefusal(const QString& password) {
  if (password.size() >= kMinPasswordLength) return std::nullopt;
  return ValidationFailure(QStringLiteral("كلمة المرور يجب أن تكون 8 أحرف على الأقل"));
}

// The name is tested first, so when both are too short only the name's message is reported.
std::optional<Failure> newAccountRefusal(const QString& username, const QString& password) {
  if (auto refusal = usernameLengthRefusal(username)) return refusal;
  return passwordLengthRefusal(password);
}

Future<User> AuthenticateUser::call(const AuthenticateUserParams& params) {
  // Only emptiness is tested at sign-in; a short name or password still goes to the repository.
  if (params.username.isEmpty()) return refuseUser<User>(QStringLiteral("اسم المستخدم مطلوب"));
  if (params.password.isEmpty()) return refuseUser<User>(QStringLiteral("كلمة المرور مطلوبة"));
  return repository_->authenticateUser(params.username, params.password);
}

Future<bool> CheckHasUsers::call(const NoParams&) { return repository_->hasUsers(); }

Future<User> CreateUser::call(const CreateUserParams& params) {
  if (auto refusal = newAccountRefusal(params.username, params.password)) return readyResult<User>(*refusal);
  // An absent actor is passed as a null string, which leaves the refusal to the repository's check
  // of the acting user.
  return repository_->createUser(params.actorUserId.value_or(QString()), params.username, params.password,
                                 params.role);
}

Future<User> CreateFirstAdmin::call(const CreateFirstAdminParams& params) {
  if (auto refusal = newAccountRefusal(params.username, params.password)) return readyResult<User>(*refusal);
  return repository_->createFirstAdmin(params.username, params.password);
}

Future<User> UpdateUser::call(const UpdateUserParams& params) {
  // An absent name means the stored one is kept, so there is no length to test.
  if (params.username) {
    if (auto refusal = usernameLengthRefusal(*params.username)) return readyResult<User>(*refusal);
  }
  return repository_->updateUser(params.actorUserId.value_or(QString()),
                                 UserUpdate{params.userId, params.username, params.role, params.isActive});
}

Future<void> DeleteUser::call(const DeleteUserParams& params) {
  return repository_->deleteUser(params.actorUserId.value_or(QString()), params.userId);
}

Future<void> ResetUserPassword::call(const ResetUserPasswordParams& params) {
  return repository_->resetUserPassword(params.actorUserId.value_or(QString()), params.userId, params.newPassword);
}

}  // namespace orvanta
