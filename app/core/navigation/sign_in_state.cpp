/*
 * Holds one SignInState and answers the account check through a reader passed in. Each change is
 * made on a copy of the state and handed to emitState, which stores it and signals subscribers.
 */
#include "core/navigation/sign_in_state.h"

#include "core/utils/continuation_context.h"
#include "core/utils/permission_checker.h"

#include <QPointer>

namespace orvanta {

PlaceholderSignInState::PlaceholderSignInState(std::function<QFuture<bool>()> readHasUsers, QObject* parent)
    : QObject(parent), readHasUsers_(std::move(readHasUsers)) {}

void PlaceholderSignInState::checkHasUsers() {
  // The checking state goes out before the reader is called, so a redirect run meanwhile sees that
  // a check is running.
  SignInState checking = state_;
  checking.isCheckingUsers = true;
  emitState(checking);
  QFuture<bool> answer;
  try {
    answer = readHasUsers_();
  } catch (...) {
    // A reader that throws at once becomes a failed future, so onFailed below handles both kinds
    // of failure.
    answer = QtFuture::makeExceptionalFuture<bool>(std::current_exception());
  }
  answer
      .then(continuationContext(this), [this, alive = QPointer<QObject>(this)](bool hasUsers) {
        if (!alive) return;
              // Starts from the state as it is now, not from the copy made when the check began,
              // so changes made meanwhile are kept.
              SignInState next = state_;
              next.hasUsers = hasUsers;
              next.isCheckingUsers = false;
              emitState(next);
            })
      .onFailed(continuationContext(this), [this, alive = QPointer<QObject>(this)] {
        if (!alive) return;
        // An account store that cannot be read counts as empty.
        SignInState next = state_;
        next.hasUsers = false;
        next.isCheckingUsers = false;
        emitState(next);
      });
}

void PlaceholderSignInState::logout() {
  // Must come before the reset, which drops the user and with it the id needed here.
  if (state_.user) PermissionChecker::forgetGrants(state_.user->id);
  emitState(SignInState{});
}

void PlaceholderSignInState::subscribe(QObject* context, std::function<void()> listener) {
  connect(this, &PlaceholderSignInState::stateChanged, context, std::move(listener));
}

void PlaceholderSignInState::emitState(SignInState next) {
  // An equal state raises no signal, so a second check started during the first notifies nobody.
  if (next == state_) return;
  state_ = std::move(next);
  emit stateChanged();
}

}  // namespace orvanta
