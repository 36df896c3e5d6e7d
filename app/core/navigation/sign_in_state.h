#pragma once

#include "core/security/user.h"

#include <QFuture>
#include <QObject>

#include <functional>
#include <optional>

namespace orvanta {

// What the router reads of the sign-in state on every navigation. The user's rights are the role
// table with the overrides PermissionChecker remembered for the user's id at sign-in.
struct SignInState {
  std::optional<User> user;        // the signed-in account, none when signed out
  std::optional<bool> hasUsers;    // whether any account exists; none until checked
  bool isCheckingUsers = false;    // the account check is running
  // The last account check could not tell: hasUsers stays unknown, sign-in shows the fault with
  // a retry, and nothing checks again until it is retried. Never taken as "no accounts".
  bool usersCheckFailed = false;

  friend bool operator==(const SignInState&, const SignInState&) = default;
};

// The process's shared sign-in state holder as the router, the shells and the inactivity logout
// see it. The authentication state holder implements it; PlaceholderSignInState stands in until
// sign-in exists.
class SignInStateSource {
 public:
  virtual ~SignInStateSource() = default;

  [[nodiscard]] virtual SignInState signInState() const = 0;
  // Starts the account check without waiting; its answer arrives as a new state.
  virtual void checkHasUsers() = 0;
  // Forgets the user's remembered overrides and returns to the signed-out state with the account
  // check undone. Does not navigate.
  virtual void logout() = 0;
  // Runs `listener` after every new state, until `context` is destroyed.
  virtual void subscribe(QObject* context, std::function<void()> listener) = 0;
};

// A minimal state holder: answers the account check from the given reader, never signs anybody
// in, and signs out like the real one.
class PlaceholderSignInState : public QObject, public SignInStateSource {
  Q_OBJECT

 public:
  // `readHasUsers` answers whether any account that is not deleted exists.
  explicit PlaceholderSignInState(std::function<QFuture<bool>()> readHasUsers, QObject* parent = nullptr);

  [[nodiscard]] SignInState signInState() const override { return state_; }
  void checkHasUsers() override;
  void logout() override;
  void subscribe(QObject* context, std::function<void()> listener) override;

 signals:
  void stateChanged();

 private:
  void emitState(SignInState next);

  std::function<QFuture<bool>()> readHasUsers_;
  SignInState state_;
};

}  // namespace orvanta
