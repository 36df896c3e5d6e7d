#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace orvanta {

class AppIconButton;
class AppTextField;
class AuthButton;
class AuthCubit;
class AuthErrorBanner;
class CreateFirstAdmin;

// The first-run page ("/first-admin-setup"): creates the administrator of a file without
// accounts, then sends them to sign in like anyone else. The form asks for the same eight
// characters that account creation requires. Keys: "first-admin-username",
// "first-admin-password", "first-admin-confirm", "first-admin-submit", the eye buttons
// "<field>-show" and "<field>-hide", and "auth-error-banner".
class FirstAdminSetupScreen : public QWidget {
  Q_OBJECT

 public:
  struct Actions {
    std::shared_ptr<CreateFirstAdmin> createFirstAdmin;
    // Makes the setup wizard the new administrator's landing route.
    std::function<void()> markSetupWizardPending;
    std::function<void()> goToLogin;
  };

  FirstAdminSetupScreen(AuthCubit& auth, Actions actions, QWidget* parent = nullptr);

  void submit();
  [[nodiscard]] bool isSubmitting() const { return submitting_; }

 private:
  [[nodiscard]] bool validate();
  void setSubmitting(bool submitting);
  void showError(const QString& message);
  AppTextField* passwordField(const QString& key, const QString& label);

  AuthCubit& auth_;
  Actions actions_;
  AuthErrorBanner* banner_;
  AppTextField* username_;
  AppTextField* password_;
  AppTextField* confirm_;
  AuthButton* submit_;
  bool submitting_ = false;
};

}  // namespace orvanta
