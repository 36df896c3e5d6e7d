#pragma once

#include "core/widgets/app_dialog.h"
#include "core/security/user.h"
#include "features/users/domain/entities/user_permission_grant.h"

#include <QFuture>

#include <functional>
#include <optional>

class QComboBox;

namespace orvanta {

class AppButton;
class AppIconButton;
class AppSwitch;
class AppText;
class AppTextField;
class UserPermissionGrantsEditor;
class UsersCubit;

// The three account dialogs of the users screen. Each borrows the screen's UsersCubit, sends its
// request through it, closes with true once something was saved and otherwise stays open with
// the values entered and shows why. Fields are checked only when the primary button is pressed.
// While a request runs the buttons do nothing.

// The form rules shared by the dialogs: the message for a text that breaks the rule, or empty.
[[nodiscard]] QString usernameRuleMessage(const QString& username);
[[nodiscard]] QString passwordRuleMessage(const QString& password, const QString& emptyMessage);

class UserFormDialog : public AppDialog {
  Q_OBJECT

 public:
  UserFormDialog(const QString& title, const QString& key, const QString& submitLabel, UsersCubit& cubit,
                 QWidget* parent);

  [[nodiscard]] AppButton* submitButton() const { return submit_; }
  [[nodiscard]] bool isBusy() const { return busy_; }

 protected:
  virtual void submit() = 0;
  // Sends `request` unless one runs; on true closes with true and shows `success` in green, on
  // false shows the state's error (or `fallback`) in red.
  void send(const std::function<QFuture<bool>()>& request, const QString& success, const QString& fallback);
  // While busy the buttons do nothing; a dialog that asks for it also lets no pointer input reach
  // its form.
  void setBusy(bool busy);
  // A password field with the eye button that shows or hides `fields`.
  AppIconButton* addEyeButton(AppTextField* field, QList<AppTextField*> fields);
  [[nodiscard]] QComboBox* roleChoice(const QString& key, UserRole role, QWidget* parent) const;

  QPointer<UsersCubit> cubit_;  // the screen's holder; a press after it is gone does nothing
  AppButton* submit_;
  AppButton* cancel_;
  bool busy_ = false;
  bool ignorePointerWhileBusy_ = false;
};

class CreateUserDialog : public UserFormDialog {
  Q_OBJECT

 public:
  CreateUserDialog(UsersCubit& cubit, QWidget* parent);

 protected:
  void submit() override;

 private:
  AppTextField* username_;
  AppTextField* password_;
  QComboBox* role_;
};

class ResetPasswordDialog : public UserFormDialog {
  Q_OBJECT

 public:
  ResetPasswordDialog(const User& user, UsersCubit& cubit, QWidget* parent);

 protected:
  void submit() override;

 private:
  User user_;
  AppTextField* password_;
  AppTextField* confirmation_;
};

class EditUserDialog : public UserFormDialog {
  Q_OBJECT

 public:
  // Saves the override map; answers the failure's message, or none.
  using SaveOverrides = std::function<QFuture<std::optional<QString>>(const PermissionOverrideEdits&)>;

  EditUserDialog(const User& user, std::optional<User> signedInUser, PermissionGrants storedOverrides,
                 SaveOverrides saveOverrides, UsersCubit& cubit, QWidget* parent);

  [[nodiscard]] const PermissionOverrideEdits& overrides() const { return overrides_; }

 protected:
  void submit() override;

 private:
  [[nodiscard]] bool isOwnAccount() const;
  [[nodiscard]] UserRole chosenRole() const;
  void finish(bool saved, const std::optional<QString>& overrideFailure, bool accountAttempted);

  User user_;
  std::optional<User> signedInUser_;
  bool canManageUsers_ = false;
  PermissionOverrideEdits loaded_;
  PermissionOverrideEdits overrides_;
  SaveOverrides saveOverrides_;
  AppTextField* username_;
  QComboBox* role_;
  AppSwitch* active_;
  UserPermissionGrantsEditor* grants_ = nullptr;
};

}  // namespace orvanta
