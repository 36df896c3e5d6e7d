#pragma once

#include "core/state/cubit.h"
#include "core/security/user.h"

#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class CreateUser;
class DeleteUser;
class ResetUserPassword;
class UpdateUser;
class UserRepository;

struct UsersState {
  bool isLoading = false;
  std::optional<QString> error;
  std::vector<User> users;          // every account that is not deleted, active or not
  std::vector<User> filteredUsers;  // those the search and the role filter keep
  QString searchQuery;
  std::optional<UserRole> selectedRole;  // none: every role

  friend bool operator==(const UsersState&, const UsersState&) = default;
};

// The users screen's accounts and the account commands. Every command names the signed-in user
// as its acting user; the repository checks that account's rights again. A command's refusal
// lands in `error` with the command's prefix.
class UsersCubit : public Cubit<UsersState> {
 public:
  using ActorSource = std::function<std::optional<QString>()>;

  UsersCubit(std::shared_ptr<CreateUser> createUser, std::shared_ptr<DeleteUser> deleteUser,
             std::shared_ptr<ResetUserPassword> resetUserPassword, std::shared_ptr<UpdateUser> updateUser,
             std::shared_ptr<UserRepository> repository, ActorSource actor);

  QFuture<void> loadUsers();
  void searchUsers(const QString& query);
  void filterByRole(std::optional<UserRole> role);
  QFuture<bool> createNewUser(const QString& username, const QString& password, UserRole role);
  QFuture<bool> updateExistingUser(const QString& userId, std::optional<bool> isActive,
                                   std::optional<QString> username, std::optional<UserRole> role);
  QFuture<bool> deleteExistingUser(const QString& userId);
  // Also reloads the list on success: a reset clears the account's lock.
  QFuture<bool> resetExistingUserPassword(const QString& userId, const QString& newPassword);
  void clearError();

  // Accounts of the loaded list that are active administrators, other than `exceptUserId`.
  [[nodiscard]] int otherActiveAdministrators(const QString& exceptUserId) const;

 private:
  void startRequest();
  template <class T>
  QFuture<bool> command(QFuture<Result<T>> future, QString prefix);
  void applyFilters(UsersState& state) const;

  std::shared_ptr<CreateUser> createUser_;
  std::shared_ptr<DeleteUser> deleteUser_;
  std::shared_ptr<ResetUserPassword> resetUserPassword_;
  std::shared_ptr<UpdateUser> updateUser_;
  std::shared_ptr<UserRepository> repository_;
  ActorSource actor_;
};

}  // namespace orvanta
