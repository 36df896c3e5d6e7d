/*
 * Tests the user management list and its commands through UsersCubit, over a real repository in a
 * temporary database. The cubit asks a function for the acting user, so each test chooses who is
 * signed in, or nobody. A command's future reports only whether it succeeded, while the list is
 * reloaded separately, so tests call settle() before they read the state again. Filters, refusals,
 * lock state and the last administrator rule are all read from that state.
 */
#include "features/users/presentation/cubit/users_cubit.h"

#include "core/database/app_database.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "support/await_future.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;

class UsersCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = folder_.openDatabase();
    // The capital letter matters: the search test types "OWN" and has to find this name.
    adminId_ = testing::seedUser(*db_, {.username = QStringLiteral("Owner"), .role = QStringLiteral("admin")});
    // No role is given, and the role filter below expects this account to be an employee.
    cashierId_ = testing::seedUser(*db_, {.username = QStringLiteral("cashier_1")});
    repository_ = std::make_shared<UserRepositoryImpl>(db_);
  }

  // The actor is captured by value and handed over as a function; std::nullopt means that nobody
  // is signed in.
  std::unique_ptr<UsersCubit> cubit(std::optional<QString> actor) {
    return std::make_unique<UsersCubit>(std::make_shared<CreateUser>(repository_), std::make_shared<DeleteUser>(repository_),
                                        std::make_shared<ResetUserPassword>(repository_),
                                        std::make_shared<UpdateUser>(repository_), repository_,
                                        [actor] { return actor; });
  }

  // Sorted so that comparisons do not depend on the list's own order. Capitals come before small
  // letters, hence "Owner" ahead of "cashier_1".
  static QStringList names(const std::vector<User>& users) {
    QStringList out;
    for (const User& user : users) out << user.username;
    out.sort();
    return out;
  }

  // Waits until the reload a command started has finished.
  static void settle(UsersCubit& users) {
    // Skipping this after a command could compare the list from before the change.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !users.state().isLoading; }));
  }

  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<UserRepositoryImpl> repository_;
  QString adminId_;
  QString cashierId_;
};

TEST_F(UsersCubitTest, InactiveAccountsAreListedAndTheFiltersSurviveAReload) {
  auto users = cubit(adminId_);
  await(users->loadUsers());
  // The optional arguments are the active flag, the name and the role; std::nullopt leaves that
  // value as it is.
  ASSERT_TRUE(await(users->updateExistingUser(cashierId_, false, std::nullopt, std::nullopt)));
  settle(*users);
  EXPECT_EQ(names(users->state().users), (QStringList{QStringLiteral("Owner"), QStringLiteral("cashier_1")}));

  users->searchUsers(QStringLiteral("OWN"));
  EXPECT_EQ(names(users->state().filteredUsers), QStringList{QStringLiteral("Owner")});
  users->filterByRole(UserRole::employee);
  // Both filters apply together: the text still selects "Owner", who is an administrator, so no
  // employee is left.
  EXPECT_TRUE(users->state().filteredUsers.empty());
  // An empty search lifts the text filter only; the employee filter remains and leaves the
  // cashier.
  users->searchUsers(QString());
  EXPECT_EQ(names(users->state().filteredUsers), QStringList{QStringLiteral("cashier_1")});

  ASSERT_TRUE(await(users->createNewUser(QStringLiteral("night_shift"), QStringLiteral("password-1"), UserRole::employee)));
  settle(*users);
  // All three accounts are loaded, yet the filtered list holds two, because the role filter was
  // applied again after the reload.
  EXPECT_EQ(users->state().users.size(), 3u);
  EXPECT_EQ(names(users->state().filteredUsers), (QStringList{QStringLiteral("cashier_1"), QStringLiteral("night_shift")}));
  users->filterByRole(std::nullopt);
  EXPECT_EQ(users->state().filteredUsers.size(), 3u);
}

TEST_F(UsersCubitTest, EveryCommandActsAsTheSignedInUserAndShowsRefusalsWithItsPrefix) {
  struct Case {
    const char* name;
    // Takes the cubit as an argument because each case runs on a new one for each actor.
    std::function<QFuture<bool>(UsersCubit&)> command;
    QString prefix;
  };
  const std::vector<Case> cases = {
      {"create", [](UsersCubit& u) { return u.createNewUser(QStringLiteral("new_one"), QStringLiteral("password-1"), UserRole::employee); },
       QStringLiteral("فشل إنشاء المستخدم: ")},
      {"update", [this](UsersCubit& u) { return u.updateExistingUser(adminId_, std::nullopt, QStringLiteral("boss"), std::nullopt); },
       QStringLiteral("فشل تحديث المستخدم: ")},
      {"delete", [this](UsersCubit& u) { return u.deleteExistingUser(adminId_); }, QStringLiteral("فشل حذف المستخدم: ")},
      {"reset", [this](UsersCubit& u) { return u.resetExistingUserPassword(adminId_, QStringLiteral("password-2")); },
       QStringLiteral("فشل إعادة تعيين كلمة المرور: ")},
  };
  for (const Case& c : cases) {
    // An employee without the right, then nobody signed in: both must be refused.
    for (const std::optional<QString>& actor : {std::optional<QString>(cashierId_), std::optional<QString>()}) {
      auto users = cubit(actor);
      EXPECT_FALSE(await(c.command(*users))) << c.name;
      ASSERT_TRUE(users->state().error) << c.name;
      EXPECT_TRUE(users->state().error->startsWith(c.prefix)) << c.name << ": " << users->state().error->toStdString();
      EXPECT_FALSE(users->state().isLoading);
    }
  }
  // Eight refused runs, 4 commands by 2 actors, and the name is unchanged.
  EXPECT_EQ(testing::storedUser(*db_, adminId_).username, QStringLiteral("Owner"));
}

TEST_F(UsersCubitTest, AResetClearsTheLockAndReloadsTheList) {
  // Five failures and a lock ending 600 seconds ahead, long enough not to run out during the test.
  testing::setLockState(*db_, cashierId_, 5, DateTime::now().addSeconds(600));
  auto users = cubit(adminId_);
  await(users->loadUsers());
  // Searches the current state at each call, so the second use sees the reloaded list.
  const auto cashier = [&] {
    for (const User& user : users->state().users) {
      if (user.id == cashierId_) return user;
    }
    return User{};
  };
  EXPECT_TRUE(cashier().isLocked());
  ASSERT_TRUE(await(users->resetExistingUserPassword(cashierId_, QStringLiteral("password-2"))));
  settle(*users);
  EXPECT_FALSE(cashier().isLocked());
}

TEST_F(UsersCubitTest, OnlyActiveAdministratorsCountForTheLastAdministratorRule) {
  const QString second = testing::seedUser(*db_, {.username = QStringLiteral("second"), .role = QStringLiteral("admin")});
  auto users = cubit(adminId_);
  await(users->loadUsers());
  // The given account is left out of the count: of two active administrators, 1 remains.
  EXPECT_EQ(users->otherActiveAdministrators(adminId_), 1);
  ASSERT_TRUE(await(users->updateExistingUser(second, false, std::nullopt, std::nullopt)));
  settle(*users);
  // The second administrator still exists but is inactive, so the count falls to 0.
  EXPECT_EQ(users->otherActiveAdministrators(adminId_), 0);
  // The repository refuses it too, whatever the screen decides.
  EXPECT_FALSE(await(users->updateExistingUser(adminId_, std::nullopt, std::nullopt, UserRole::employee)));
  // Demoting the only active administrator is refused and reported like any other failed update.
  EXPECT_TRUE(users->state().error->startsWith(QStringLiteral("فشل تحديث المستخدم: ")));
}

}  // namespace
}  // namespace orvanta
