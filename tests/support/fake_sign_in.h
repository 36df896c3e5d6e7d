/*
 * Keeps one sign-in state in memory and tells subscribers of each change made through its methods.
 * An account check stays pending until the test answers it, so the waiting state can be examined
 * in between.
 */
#pragma once

#include "core/navigation/sign_in_state.h"

#include <QObject>

namespace orvanta::testing {

// A sign-in state the test sets by hand; counts the account checks and logouts it is asked for.
class FakeSignIn : public QObject, public SignInStateSource {
  Q_OBJECT

 public:
  SignInState signInState() const override { return state; }
  void checkHasUsers() override {
    ++checks;
    set([](SignInState& s) { s.isCheckingUsers = true; });
  }
  void logout() override {
    ++logouts;
    // The whole state returns to its defaults, so the answer about existing users goes along with
    // the user.
    state = SignInState{};
    emit changed();
  }
  void subscribe(QObject* context, std::function<void()> listener) override {
    connect(this, &FakeSignIn::changed, context, std::move(listener));
  }

  template <class Change>
  void set(Change change) {
    change(state);
    emit changed();
  }
  void answerHasUsers(bool hasUsers) {
    set([hasUsers](SignInState& s) {
      s.hasUsers = hasUsers;
      s.isCheckingUsers = false;
    });
  }
  void signIn(const User& user) {
    set([&user](SignInState& s) { s.user = user; });
  }

  // Writing to this field directly tells no listener; set() does both.
  SignInState state;
  int checks = 0;
  int logouts = 0;

 signals:
  void changed();
};

inline User userWith(const QString& id, UserRole role) {
  User user;
  user.id = id;
  user.username = id;
  user.role = role;
  return user;
}

}  // namespace orvanta::testing
