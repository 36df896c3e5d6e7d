#pragma once

#include "core/security/user.h"
#include "core/widgets/app_screen.h"

#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class AppTextField;
class UserPermissionGrantsCubit;
class UsersCubit;

// The administrator's list of local accounts: search by user name, a role filter, and per
// account edit, enable or disable, password reset and deletion. The table is wide from 720
// logical pixels on. Keys: "users-screen", "users-search", "users-role-all" / "-admin" /
// "-employee", "users-refresh", "users-add", "user-row-<id>", "user-edit-<id>", "user-more-<id>".
class UsersScreen : public AppScreen {
  Q_OBJECT

 public:
  static constexpr int kWideWidth = 720;
  using GrantsFactory = std::function<std::shared_ptr<UserPermissionGrantsCubit>()>;

  UsersScreen(std::shared_ptr<UsersCubit> cubit, std::optional<User> signedInUser, GrantsFactory grants,
              QWidget* parent = nullptr);

  [[nodiscard]] UsersCubit& cubit() const { return *cubit_; }
  [[nodiscard]] bool isWide() const { return widthStep() != 0; }

  // Runs an entry of an account's menu: "toggle", "reset" or "delete".
  void handleAction(const User& user, const QString& actionKey);
  void openCreateDialog();
  void openEditDialog(const User& user);

 private:
  void render() override;
  QWidget* buildToolbar();
  QWidget* buildList();
  QWidget* buildRow(const User& user);
  void toggleActive(const User& user);
  void deleteUser(const User& user);
  [[nodiscard]] bool isOwn(const User& user) const;

  std::shared_ptr<UsersCubit> cubit_;
  std::optional<User> signedInUser_;
  GrantsFactory grants_;
  QWidget* toolbar_;
  AppTextField* search_ = nullptr;
};

}  // namespace orvanta
