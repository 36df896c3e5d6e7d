#pragma once

#include "core/navigation/sign_in_state.h"
#include "core/state/cubit.h"
#include "core/security/user.h"

#include <QFuture>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace orvanta {

class AuthenticateUser;
class CheckHasUsers;
class UserPermissionGrantsRepository;

struct AuthState {
  std::optional<User> user;             // the signed-in account
  bool isLoading = false;               // a sign-in is running
  std::optional<QString> errorMessage;  // the text of the last failed sign-in
  std::optional<bool> hasUsers;         // whether any account exists; none until known
  bool isCheckingUsers = false;         // the account check is running
  // Why the last account check could not tell whether accounts exist. While it is set hasUsers
  // stays unknown and nothing starts a new check until retryUsersCheck().
  std::optional<QString> usersCheckError;

  friend bool operator==(const AuthState&, const AuthState&) = default;
};

// The one sign-in state of the process, shared by the root screen, the router and every screen.
//
// After a sign-in it remembers the user's stored overrides in PermissionChecker, so screens and
// route guards ask for rights without reading the database; the data layer checks again on its
// own. Every sign-in attempt takes at least `signInDelay`, a refused one too.
class AuthCubit : public Cubit<AuthState>, public SignInStateSource {
 public:
  static constexpr std::chrono::milliseconds kSignInDelay{500};

  AuthCubit(std::shared_ptr<AuthenticateUser> authenticateUser, std::shared_ptr<CheckHasUsers> checkHasUsers,
            std::shared_ptr<UserPermissionGrantsRepository> grants,
            std::chrono::milliseconds signInDelay = kSignInDelay);

  // Whether any account exists; false as well when the check failed (see usersCheckError).
  QFuture<bool> runUsersCheck();
  // Clears the failed check and asks again.
  QFuture<bool> retryUsersCheck();
  // Finishes once the attempt ended in a signed-in user or an errorMessage.
  QFuture<void> login(const QString& username, const QString& password);
  void setHasUsers();
  void clearError();

  // What the router, the shells and the inactivity logout read and call.
  [[nodiscard]] SignInState signInState() const override;
  void checkHasUsers() override;
  // Forgets the user's remembered overrides and returns to the initial state.
  void logout() override;
  void subscribe(QObject* context, std::function<void()> listener) override;

  // The signed-in user's id, or none.
  [[nodiscard]] std::optional<QString> currentUserId() const;

 private:
  QFuture<void> rememberOverrides(const User& user);

  std::shared_ptr<AuthenticateUser> authenticateUser_;
  std::shared_ptr<CheckHasUsers> checkHasUsers_;
  std::shared_ptr<UserPermissionGrantsRepository> grants_;
  std::chrono::milliseconds signInDelay_;
};

// The banner text of a refused sign-in: the refusal's own words for a refusal of the account or
// the input (they carry the attempts left and the minutes of a lock); a fixed text for faults of
// the machine, whose details go to the log only.
[[nodiscard]] QString signInErrorText(const Failure& failure);

}  // namespace orvanta
