/*
 * Holds the accounts list and both filters as one state and runs the account commands on it. Loads
 * and filter changes copy the state, edit the copy, recompute the filtered list and emit the
 * result. The four commands share one template: it marks the state busy, waits for the use case,
 * then stores a prefixed error or starts a reload, and answers true or false. Each command asks
 * for the acting user at the moment it is called.
 */
#include "features/users/presentation/cubit/users_cubit.h"

#include "features/users/domain/usecases/user_usecases.h"

namespace orvanta {

UsersCubit::UsersCubit(std::shared_ptr<CreateUser> createUser, std::shared_ptr<DeleteUser> deleteUser,
                       std::shared_ptr<ResetUserPassword> resetUserPassword, std::shared_ptr<UpdateUser> updateUser,
                       std::shared_ptr<UserRepository> repository, ActorSource actor)
    : createUser_(std::move(createUser)),
      deleteUser_(std::move(deleteUser)),
      resetUserPassword_(std::move(resetUserPassword)),
      updateUser_(std::move(updateUser)),
      repository_(std::move(repository)),
      actor_(std::move(actor)) {}

// Keeps the list and filters in place while a load or command runs, and drops the error of the
// previous request.
void UsersCubit::startRequest() {
  UsersState next = state();
  next.isLoading = true;
  next.error.reset();
  emitState(next);  // a copy: moving the just-emptied error trips g++ 12's uninitialised-read warning
}

// Rebuilds filteredUsers from users in the state passed in, so call it after changing users,
// searchQuery or selectedRole and before emitting. Both tests must pass: query "AD" with role
// admin keeps an administrator named "Admin" but drops an employee named "adam".
void UsersCubit::applyFilters(UsersState& s) const {
  const QString query = s.searchQuery.toLower();
  s.filteredUsers.clear();
  for (const User& user : s.users) {
    if (!query.isEmpty() && !user.username.toLower().contains(query)) continue;
    if (s.selectedRole && user.role != *s.selectedRole) continue;
    s.filteredUsers.push_back(user);
  }
}

QFuture<void> UsersCubit::loadUsers() {
  startRequest();
  return watch(repository_->getAllUsers(), [this](Result<std::vector<User>> result) {
    UsersState s = state();
    s.isLoading = false;
    // A failed load changes only the error and the busy flag; the accounts of the last good load
    // stay in the state.
    if (result.isFailure()) {
      s.error = QStringLiteral("فشل تحميل المستخدمين: ") + result.failure().message();
    } else {
      s.users = std::move(result).value();
      applyFilters(s);
    }
    emitState(std::move(s));
  });
}

void UsersCubit::searchUsers(const QString& query) {
  UsersState s = state();
  s.searchQuery = query;
  applyFilters(s);
  emitState(std::move(s));
}

void UsersCubit::filterByRole(std::optional<UserRole> role) {
  UsersState s = state();
  s.selectedRole = role;
  applyFilters(s);
  emitState(std::move(s));
}

template <class T>
QFuture<bool> UsersCubit::command(QFuture<Result<T>> future, QString prefix) {
  startRequest();
  // Shared by the result handler and the fallback below, because either of them may be the one
  // that finishes the answer.
  auto outcome = std::make_shared<QPromise<bool>>();
  outcome->start();
  QFuture<bool> answer = outcome->future();
  auto delivered = watch(std::move(future), [this, outcome, prefix](Result<T> result) {
    UsersState s = state();
    s.isLoading = false;
    if (result.isFailure()) s.error = prefix + result.failure().message();
    emitState(std::move(s));
    // The reload is started but not awaited, so a true answer means the command succeeded, not
    // that the list is already fresh.
    if (result.isOk()) (void)loadUsers();
    outcome->addResult(result.isOk());
    outcome->finish();
  });
  // A holder closed before the answer skips the handler: the command then counts as not done.
  delivered.then([outcome] {
    // After a normal delivery the promise is already finished, and this check keeps a second
    // result out of it.
    if (!outcome->future().isFinished()) {
      outcome->addResult(false);
      outcome->finish();
    }
  });
  return answer;
}

QFuture<bool> UsersCubit::createNewUser(const QString& username, const QString& password, UserRole role) {
  return command(createUser_->call(CreateUserParams{actor_(), username, password, role}),
                 QStringLiteral("فشل إنشاء المستخدم: "));
}

QFuture<bool> UsersCubit::updateExistingUser(const QString& userId, std::optional<bool> isActive,
                                             std::optional<QString> username, std::optional<UserRole> role) {
  return command(updateUser_->call(UpdateUserParams{actor_(), userId, std::move(username), role, isActive}),
                 QStringLiteral("فشل تحديث المستخدم: "));
}

QFuture<bool> UsersCubit::deleteExistingUser(const QString& userId) {
  return command(deleteUser_->call(DeleteUserParams{actor_(), userId}), QStringLiteral("فشل حذف المستخدم: "));
}

QFuture<bool> UsersCubit::resetExistingUserPassword(const QString& userId, const QString& newPassword) {
  return command(resetUserPassword_->call(ResetUserPasswordParams{actor_(), userId, newPassword}),
                 QStringLiteral("فشل إعادة تعيين كلمة المرور: "));
}

void UsersCubit::clearError() {
  UsersState s = state();
  s.error.reset();
  emitState(s);
}

// Counts over users, not filteredUsers, so a search can't hide an administrator from the count.
// With one active and one inactive administrator, excepting the active one gives 0.
int UsersCubit::otherActiveAdministrators(const QString& exceptUserId) const {
  int count = 0;
  for (const User& user : state().users) {
    if (user.role == UserRole::admin && user.isActive && !user.isDeleted && user.id != exceptUserId) ++count;
  }
  return count;
}

}  // namespace orvanta
