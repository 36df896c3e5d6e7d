#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace orvanta {

class AppTextField;
class AuthButton;
class AuthCubit;
class AuthErrorBanner;
class AuthPanel;
struct User;

// The sign-in page ("/login"), redrawn for every new sign-in state. Keys: "login-username",
// "login-password", "login-submit", and the banner's "auth-error-banner" with its
// "auth-error-close" and, when the account check failed, "auth-error-retry".
class LoginScreen : public QWidget {
  Q_OBJECT

 public:
  // `onSignedIn` runs once a sign-in started here ends with a user while the screen is shown.
  LoginScreen(AuthCubit& auth, bool retail, std::function<void(const User&)> onSignedIn, QWidget* parent = nullptr);

  // Checks the form and, when it passes, signs in with the name trimmed and the password as typed.
  void submit();

 private:
  void render();
  [[nodiscard]] bool validate();

  AuthCubit& auth_;
  std::function<void(const User&)> onSignedIn_;
  AuthPanel* panel_;
  AuthErrorBanner* banner_;
  AppTextField* username_;
  AppTextField* password_;
  AuthButton* submit_;
};

}  // namespace orvanta
