/*
 * Exercises the sign-in session that AuthCubit holds, against a real database in a temporary
 * folder: its minimum duration, its refusals, the permission overrides it loads, and how it ends.
 * The fixture seeds one administrator, and cubit() wires an AuthCubit to the real repositories or
 * to failing ones. Overrides land in PermissionChecker's static memory, which outlives any one
 * cubit, so tests read them through a fresh PermissionChecker and must forget them afterwards.
 * Tests that need an account to change behind the session write to the database file directly,
 * then let a refused permission check reach the cubit through the event loop.
 */
#include "features/users/presentation/cubit/auth_cubit.h"
#include "features/users/presentation/cubit/user_permission_grants_cubit.h"

#include "core/navigation/route_redirect.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/permission_checker.h"
#include "features/users/data/repositories/user_permission_grants_repository_impl.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "core/error/future_result.h"
#include "support/await_future.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace orvanta {
namespace {

using testing::await;

// A users repository whose account check fails, for what a damaged file does to the first run.
class UnreadableUsers : public UserRepositoryImpl {
 public:
  using UserRepositoryImpl::UserRepositoryImpl;
  // Only the account check is replaced; the rest of the repository still works on the database
  // passed to it.
  Future<bool> hasUsers() override { return readyResult<bool>(DatabaseFailure(QStringLiteral("disk I/O error"))); }
};

// Derives from the interface, not the real repository, so reading and saving both fail and no
// stored override can slip through.
class UnreadableGrants : public UserPermissionGrantsRepository {
 public:
  Future<std::vector<UserPermissionGrant>> getGrantsForUser(const QString&) override {
    return readyResult<std::vector<UserPermissionGrant>>(DatabaseFailure(QStringLiteral("no such table")));
  }
  Future<void> saveOverrides(const PermissionOverrideEdits&, const QString&) override {
    return readyResult<void>(DatabaseFailure(QStringLiteral("no such table")));
  }
};

class AuthCubitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The database has to be open before the user is seeded, and both repositories share this one
    // handle.
    db_ = folder_.openDatabase();
    adminId_ = testing::seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
    users_ = std::make_shared<UserRepositoryImpl>(db_);
    grants_ = std::make_shared<UserPermissionGrantsRepositoryImpl>(db_);
  }
  // Remembered grants are static and keyed by user id, so without this an override loaded by one
  // test would stay in memory after it.
  void TearDown() override { PermissionChecker::forgetGrants(adminId_); }

  // A null argument means the fixture's own repository. Both use cases get the same users
  // repository, so a subclass passed here affects signing in and the account check alike. The
  // constructor's fourth argument, set to 0 ms in the screen tests, keeps its default here, and
  // the half-second test depends on that default.
  std::unique_ptr<AuthCubit> cubit(std::shared_ptr<UserRepository> users = nullptr,
                                   std::shared_ptr<UserPermissionGrantsRepository> grants = nullptr) {
    users = users ? users : users_;
    return std::make_unique<AuthCubit>(std::make_shared<AuthenticateUser>(users), std::make_shared<CheckHasUsers>(users),
                                       grants ? grants : grants_);
  }

  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  QString adminId_;
  std::shared_ptr<UserRepositoryImpl> users_;
  std::shared_ptr<UserPermissionGrantsRepositoryImpl> grants_;
};

TEST_F(AuthCubitTest, EverySignInTakesAtLeastHalfASecondAndARefusalKeepsNobodySignedIn) {
  auto auth = cubit();
  for (const QString& password : {QStringLiteral("wrong-password"), testing::kSeedPassword}) {
    QElapsedTimer clock;
    // Started before login() is called, so the measured time covers the whole attempt.
    clock.start();
    auto done = auth->login(QStringLiteral("owner"), password);
    // Read before any waiting: login() must raise the loading flag before it returns its future.
    EXPECT_TRUE(auth->state().isLoading);
    await(done);
    // Only a lower bound is checked, so a slow machine cannot fail the test. The refused and the
    // accepted password are held to the same minimum.
    EXPECT_GE(clock.elapsed(), 500);
    EXPECT_FALSE(auth->state().isLoading);
  }
  // The state now belongs to the second, accepted attempt, which must also have removed the
  // message left by the first.
  ASSERT_TRUE(auth->state().user);
  EXPECT_EQ(auth->state().user->id, adminId_);
  EXPECT_FALSE(auth->state().errorMessage);
}

TEST_F(AuthCubitTest, ARefusedSignInShowsItsReasonAndClosingTheBannerClearsIt) {
  auto auth = cubit();
  await(auth->login(QStringLiteral("owner"), QStringLiteral("wrong-password")));
  // Five refusals lock an account, so the first one leaves 5 - 1 = 4 attempts in the message.
  EXPECT_EQ(auth->state().errorMessage,
            std::optional<QString>(QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة. المحاولات المتبقية: 4")));
  EXPECT_FALSE(auth->state().user);
  auth->clearError();
  EXPECT_FALSE(auth->state().errorMessage);
  // A database failure is turned into a general text; the technical detail never appears in it.
  EXPECT_EQ(signInErrorText(DatabaseFailure(QStringLiteral("disk I/O error"))),
            QStringLiteral("حدث خطأ أثناء تسجيل الدخول. يرجى المحاولة لاحقاً"));
}

TEST_F(AuthCubitTest, SignInRemembersTheOverridesAndLogoutForgetsThem) {
  // Denies a right that the admin role has by default, so the refusal further down can come only
  // from the remembered override.
  ASSERT_TRUE(grants_->saveOverrides({{Permission::editCustomers, false}}, adminId_).result().isOk());
  auto auth = cubit();
  EXPECT_TRUE(await(auth->runUsersCheck()));
  await(auth->login(QStringLiteral("owner"), testing::kSeedPassword));
  // One checker gives both answers below, which shows that it looks up the remembered grants at
  // each call and keeps no copy of its own.
  const PermissionChecker checker;
  EXPECT_FALSE(checker.hasPermission(UserRole::admin, Permission::editCustomers, {.userId = adminId_}));
  auth->logout();
  EXPECT_TRUE(checker.hasPermission(UserRole::admin, Permission::editCustomers, {.userId = adminId_}));
  // Compares the whole state, so logout must drop everything that the check and the sign-in put
  // there, not just the user.
  EXPECT_EQ(auth->state(), AuthState());
}

// An account deactivated or deleted from another connection while signed in: its next guarded
// write is refused and the session ends on the sign-in screen with the reason.
TEST_F(AuthCubitTest, AnAccountDeactivatedOrDeletedWhileSignedInIsSignedOutAtItsNextWrite) {
  const QString clerk = testing::seedUser(*db_, {.username = QStringLiteral("clerk"), .role = QStringLiteral("employee")});
  // The second change also sets is_active to 1, so that deletion alone is the cause of its
  // refusal.
  const struct {
    const char* name;
    std::string change;
  } cases[] = {{"deactivated", "UPDATE users SET is_active = 0 WHERE username = 'owner'"},
               {"deleted", "UPDATE users SET is_active = 1, is_deleted = 1 WHERE username = 'owner'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous case left the owner inactive or deleted; this makes the account usable again
    // before the next sign-in.
    testing::executeOnFile(folder_.databasePath(), "UPDATE users SET is_active = 1, is_deleted = 0 WHERE username = 'owner'");
    auto auth = cubit();
    await(auth->login(QStringLiteral("owner"), testing::kSeedPassword));
    ASSERT_TRUE(auth->state().user);

    // Another account's refusal leaves this session alone.
    testing::executeOnFile(folder_.databasePath(), "UPDATE users SET is_active = 0 WHERE username = 'clerk'");
    // waitForFinished() rethrows the exception stored in the future, which is how the refusal
    // reaches EXPECT_THROW.
    EXPECT_THROW(requireActorPermission(*db_, clerk, Permission::viewSessions).waitForFinished(), PermissionException);
    // Delivers any queued notice first; otherwise the next check could pass merely because the
    // cubit had not heard of the refusal yet.
    QCoreApplication::processEvents();
    ASSERT_TRUE(auth->state().user);

    testing::executeOnFile(folder_.databasePath(), c.change);
    EXPECT_THROW(requireActorPermission(*db_, adminId_, Permission::updateSettings).waitForFinished(),
                 PermissionException);
    // Nothing calls the cubit here: the refused check itself ends the session, by way of the event
    // loop, so the state is polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !auth->state().user; }));
    EXPECT_EQ(auth->state().errorMessage, std::optional<QString>(QStringLiteral("الحساب غير نشط")));
  }
}

TEST_F(AuthCubitTest, OverridesThatCannotBeReadLeaveThePlainRightsOfTheRole) {
  // Plants an old denial first. If the failed read left it in place, the last check would return
  // false instead of the role's own right.
  PermissionChecker::rememberGrants(adminId_, {{Permission::viewAuditLog, false}});
  auto auth = cubit(nullptr, std::make_shared<UnreadableGrants>());
  await(auth->login(QStringLiteral("owner"), testing::kSeedPassword));
  ASSERT_TRUE(auth->state().user);
  EXPECT_TRUE(PermissionChecker().hasPermission(UserRole::admin, Permission::viewAuditLog, {.userId = adminId_}));
}

TEST_F(AuthCubitTest, AnAccountCheckThatFailsIsAFaultToRetryNotAnEmptyFile) {
  auto auth = cubit(std::make_shared<UnreadableUsers>(db_));
  EXPECT_FALSE(await(auth->runUsersCheck()));
  // hasUsers is an optional, and this asks that it be empty: the answer is unknown, which differs
  // from a known "no accounts".
  EXPECT_FALSE(auth->state().hasUsers);
  EXPECT_FALSE(auth->state().isCheckingUsers);
  EXPECT_TRUE(auth->state().usersCheckError);

  RedirectInput input{.location = QStringLiteral("/"), .signIn = auth->signInState()};
  const RedirectDecision decision = redirectFor(input);
  EXPECT_EQ(decision.target, std::optional<QString>(QStringLiteral("/login")));
  // The failed check is not started again by the redirect itself.
  EXPECT_FALSE(decision.startUserCheck);
  // Setup is refused as well, since an unknown answer must not open the first administrator form.
  input.location = QStringLiteral("/first-admin-setup");
  EXPECT_EQ(redirectFor(input).target, std::optional<QString>(QStringLiteral("/login")));
}

TEST_F(AuthCubitTest, SavingOverridesNeedsTheRightWritesOnlyChangesAndRefreshesTheMemory) {
  const QString employee = testing::seedUser(*db_, {.username = QStringLiteral("cashier")});
  UserPermissionGrantsCubit editor(grants_, std::make_shared<ActorAuthorizer>(*db_));
  ASSERT_TRUE(await(editor.load(employee)).isOk());
  EXPECT_TRUE(editor.state().empty());

  // std::nullopt means "remove the override". The employee has none for viewCustomers, so only
  // adjustLoyalty leaves a row behind.
  const PermissionOverrideEdits edits = {{Permission::adjustLoyalty, true}, {Permission::viewCustomers, std::nullopt}};
  // The first argument is the actor and the last the account being edited; here an employee tries
  // to raise their own rights.
  EXPECT_EQ(await(editor.save(employee, edits, employee)).failure(),
            PermissionFailure(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء")));
  EXPECT_TRUE(grants_->getGrantsForUser(employee).result().value().empty());

  ASSERT_TRUE(await(editor.save(adminId_, edits, employee)).isOk());
  EXPECT_EQ(editor.state(), (PermissionGrants{{Permission::adjustLoyalty, true}}));
  // The employee never signed in, so this grant can only have been put in memory by the save.
  EXPECT_TRUE(PermissionChecker().hasPermission(UserRole::employee, Permission::adjustLoyalty, {.userId = employee}));
  ASSERT_TRUE(await(editor.save(adminId_, {{Permission::adjustLoyalty, std::nullopt}}, employee)).isOk());
  EXPECT_TRUE(grants_->getGrantsForUser(employee).result().value().empty());
  // TearDown forgets the administrator's grants only, so this account is cleared here.
  PermissionChecker::forgetGrants(employee);
}

}  // namespace
}  // namespace orvanta
