/*
 * Exercises the account repository on a database in a temporary folder: signing in with its
 * attempt count and lock, and creating, editing, deleting and resetting accounts. SetUp seeds one
 * administrator, "owner", whose id serves as the permitted actor and who signs in with
 * kSeedPassword. Tests plant accounts and lock states directly in the database, run one operation,
 * and compare its result and the stored row. Failures are compared by value, by code, or by the
 * start of their message where the rest varies.
 */
#include "features/users/data/repositories/user_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/utils/password_hasher.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::kSeedPassword;
using testing::SeedUser;
using testing::seedUser;
using testing::storedUser;

const QString kWrong = QStringLiteral("wrong-password");

class UserRepositoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_ = folder_.openDatabase();
    repository_ = std::make_shared<UserRepositoryImpl>(db_);
    adminId_ = seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
  }

  Result<User> signIn(const QString& name, const QString& password) {
    return repository_->authenticateUser(name, password).result();
  }
  // If the sign-in unexpectedly works, this records the error and returns a placeholder failure,
  // so the caller's comparison fails readably instead of asking a success for its failure.
  Failure signInFailure(const QString& name, const QString& password) {
    auto result = signIn(name, password);
    EXPECT_TRUE(result.isFailure());
    return result.isFailure() ? result.failure() : UnexpectedFailure(QStringLiteral("signed in"));
  }

  // Writes the override straight into the table on the database worker, so a test can give a right
  // without an administrator's action.
  void grant(const QString& userId, const QString& permission, bool granted = true) {
    testing::onWorker(*db_, [&](AppDatabase& d) {
      (void)d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(userId, permission, granted));
    });
  }

  // Declared first and so destroyed last, once the repository and the database handle have been
  // released.
  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<UserRepositoryImpl> repository_;
  QString adminId_;
};

// Five attempts are allowed, so the first wrong one stores a count of 1 and announces 4 left.
TEST_F(UserRepositoryTest, AWrongPasswordCountsAndTellsTheAttemptsLeft) {
  EXPECT_EQ(signInFailure(QStringLiteral("owner"), kWrong),
            AuthenticationFailure(QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة. المحاولات المتبقية: 4")));
  EXPECT_EQ(storedUser(*db_, adminId_).failedLoginAttempts, 1);
}

TEST_F(UserRepositoryTest, TheFifthWrongPasswordLocksForHalfAnHourAndTheRightOneIsThenRefused) {
  // Four failures are planted, so a single wrong password makes the fifth.
  testing::setLockState(*db_, adminId_, 4, std::nullopt);
  // Taken before the attempt. The lock's end must lie between this time plus 1800 seconds and the
  // time after the attempt plus 1800, which allows for the running time without a fixed tolerance.
  const DateTime before = DateTime::now();
  EXPECT_EQ(signInFailure(QStringLiteral("owner"), kWrong),
            AuthenticationFailure(QStringLiteral("تم قفل الحساب بسبب محاولات تسجيل دخول فاشلة متعددة")));
  const auto stored = storedUser(*db_, adminId_);
  EXPECT_EQ(stored.failedLoginAttempts, 5);
  ASSERT_TRUE(stored.lockedUntil);
  EXPECT_GE(*stored.lockedUntil, before.addSeconds(1800));
  EXPECT_LE(*stored.lockedUntil, DateTime::now().addSeconds(1800));

  // Even the right password is refused now, and the refused try leaves the count at 5.
  const auto refused = signInFailure(QStringLiteral("owner"), kSeedPassword);
  EXPECT_TRUE(refused.message().startsWith(QStringLiteral("الحساب مقفل. حاول مرة أخرى بعد "))) << refused.message().toStdString();
  EXPECT_EQ(storedUser(*db_, adminId_).failedLoginAttempts, 5);
}

// The minutes are rounded down: 90 seconds left read as 1, 30 as 0, and 1799 (29 minutes 59
// seconds) as 29. The chosen values lie well above the next lower minute, so a slow run does not
// change the text.
TEST_F(UserRepositoryTest, ALockNamesTheWholeMinutesLeftAndDoesNotCount) {
  struct Row {
    int secondsLeft;
    const char* minutes;
  };
  for (const Row row : {Row{90, "1"}, Row{30, "0"}, Row{1799, "29"}}) {
    testing::setLockState(*db_, adminId_, 5, DateTime::now().addSeconds(row.secondsLeft));
    // Right and wrong passwords get the same answer, so the reply during a lock does not depend on
    // the password.
    for (const QString& password : {kSeedPassword, kWrong}) {
      EXPECT_EQ(signInFailure(QStringLiteral("owner"), password),
                AuthenticationFailure(QStringLiteral("الحساب مقفل. حاول مرة أخرى بعد ") +
                                      QLatin1String(row.minutes) + QStringLiteral(" دقيقة")))
          << row.secondsLeft << " s left";
    }
    EXPECT_EQ(storedUser(*db_, adminId_).failedLoginAttempts, 5);
  }
}

TEST_F(UserRepositoryTest, AfterALockRunsOutTheRightPasswordResetsTheCountAndAWrongOneLocksAgain) {
  // One second in the past, so the lock is over while the count of 5 is still stored.
  const DateTime expired = DateTime::now().addSeconds(-1);
  testing::setLockState(*db_, adminId_, 5, expired);
  auto signedIn = signIn(QStringLiteral("owner"), kSeedPassword);
  ASSERT_TRUE(signedIn.isOk()) << signedIn.failure().message().toStdString();
  EXPECT_EQ(signedIn.value().failedLoginAttempts, 0);
  EXPECT_TRUE(signedIn.value().lastLoginAt.has_value());
  // Asks only that the returned user agrees with the stored row, whatever value the sign-in left
  // there.
  EXPECT_EQ(signedIn.value().lockedUntil, storedUser(*db_, adminId_).lockedUntil);

  // An expired lock does not grant five new attempts: the count is still 5, so one wrong password
  // locks the account again at once.
  testing::setLockState(*db_, adminId_, 5, expired);
  EXPECT_EQ(signInFailure(QStringLiteral("owner"), kWrong).message(),
            QStringLiteral("تم قفل الحساب بسبب محاولات تسجيل دخول فاشلة متعددة"));
}

// Spaces around the name are dropped, but its case matters, and the password is compared with
// every space that was typed.
TEST_F(UserRepositoryTest, NamesAreTrimmedAndExactPasswordsAreTakenAsTyped) {
  EXPECT_TRUE(signIn(QStringLiteral("  owner "), kSeedPassword).isOk());
  // No account has this spelling, so there is no count to report and the message leaves out the
  // attempts left.
  EXPECT_EQ(signInFailure(QStringLiteral("Owner"), kSeedPassword),
            AuthenticationFailure(QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة")));
  // A trailing space makes the password wrong, and the try is counted against the existing
  // account.
  EXPECT_TRUE(signInFailure(QStringLiteral("owner"), kSeedPassword + QLatin1Char(' '))
                  .message()
                  .contains(QStringLiteral("المحاولات المتبقية")));
  // A name of spaces is empty once trimmed, so it is refused as missing, not as unknown.
  EXPECT_EQ(signInFailure(QStringLiteral("  "), kSeedPassword),
            AuthenticationFailure(QStringLiteral("اسم المستخدم وكلمة المرور مطلوبان")));
}

TEST_F(UserRepositoryTest, ArabicIndicDigitsSignInAPasswordSetInAsciiDigits) {
  // The hash is made from ASCII digits, so the sign-in below succeeds only if the typed
  // Arabic-Indic digits are treated as the same ones.
  const QString hash = PasswordHasher::hashPasswordNow(QStringLiteral("12345678"));
  seedUser(*db_, {.username = QStringLiteral("cashier"), .passwordHash = hash});
  EXPECT_TRUE(signIn(QStringLiteral("cashier"), QStringLiteral("١٢٣٤٥٦٧٨")).isOk());
}

// The password is the right one, so the refusal comes from the account's state alone, and no
// failed attempt is stored.
TEST_F(UserRepositoryTest, AnInactiveAccountIsRefusedWithoutCounting) {
  const QString id = seedUser(*db_, {.username = QStringLiteral("retired"), .isActive = false});
  EXPECT_EQ(signInFailure(QStringLiteral("retired"), kSeedPassword),
            AuthenticationFailure(QStringLiteral("الحساب غير نشط")));
  EXPECT_EQ(storedUser(*db_, id).failedLoginAttempts, 0);
}

// A hash that cannot be read is reported as an unexpected fault and not as a wrong password, which
// would send the user looking for the wrong cause.
TEST_F(UserRepositoryTest, AStoredHashOfAnotherFormIsASignInFault) {
  seedUser(*db_, {.username = QStringLiteral("legacy"), .passwordHash = QStringLiteral("plain-text")});
  const auto failure = signInFailure(QStringLiteral("legacy"), kSeedPassword);
  EXPECT_TRUE(failure.is(FailureKind::Unexpected));
  EXPECT_TRUE(failure.message().startsWith(QStringLiteral("فشل تسجيل الدخول: "))) << failure.message().toStdString();
}

TEST_F(UserRepositoryTest, CreatingAccountsChecksTheActorAndKeepsNamesUnique) {
  // The name is stored trimmed, so " cashier " becomes "cashier", and the second creation below
  // collides with it.
  auto created = repository_->createUser(adminId_, QStringLiteral(" cashier "), QStringLiteral("12345678"),
                                         UserRole::employee).result();
  ASSERT_TRUE(created.isOk()) << created.failure().message().toStdString();
  EXPECT_EQ(created.value().username, QStringLiteral("cashier"));
  EXPECT_EQ(created.value().role, UserRole::employee);
  EXPECT_EQ(created.value().id.size(), 36);
  EXPECT_TRUE(signIn(QStringLiteral("cashier"), QStringLiteral("12345678")).isOk());

  EXPECT_EQ(repository_->createUser(adminId_, QStringLiteral("cashier"), QStringLiteral("12345678"),
                                    UserRole::employee).result().failure(),
            ConflictFailure(QStringLiteral("اسم المستخدم موجود بالفعل"), QStringLiteral("USERNAME_EXISTS")));

  // A deleted account keeps its name reserved. The code is the same as for a live duplicate, but
  // the message differs, because the administrator will not find that account in the list.
  seedUser(*db_, {.username = QStringLiteral("gone"), .isDeleted = true});
  EXPECT_EQ(repository_->createUser(adminId_, QStringLiteral("gone"), QStringLiteral("12345678"),
                                    UserRole::employee).result().failure(),
            ConflictFailure(QStringLiteral("اسم المستخدم محجوز لحساب محذوف. اختر اسماً آخر"),
                            QStringLiteral("USERNAME_EXISTS")));

  // A name of 51 characters comes back as a database failure with the creation prefix, not as a
  // validation failure.
  const auto tooLong = repository_->createUser(adminId_, QString(51, QLatin1Char('x')), QStringLiteral("12345678"),
                                               UserRole::employee).result();
  EXPECT_TRUE(tooLong.failure().is(FailureKind::Database));
  EXPECT_TRUE(tooLong.failure().message().startsWith(QStringLiteral("فشل إنشاء المستخدم: ")));
}

// Every account operation, run by an actor who may not run it, writes nothing.
TEST_F(UserRepositoryTest, AccountOperationsRefuseActorsWithoutTheRight) {
  const QString employee = seedUser(*db_, {.username = QStringLiteral("cashier")});
  // Has the administrator role but is inactive; the next account has the role but is deleted. In
  // both cases the role alone must not be enough.
  const QString formerAdmin = seedUser(*db_, {.username = QStringLiteral("former"), .role = QStringLiteral("admin"),
                                              .isActive = false});
  const QString deletedAdmin = seedUser(*db_, {.username = QStringLiteral("deleted"), .role = QStringLiteral("admin"),
                                               .isDeleted = true});
  const Failure denied = PermissionFailure(QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
  // The last two actors are an empty and a blank id, which must be denied like a user without the
  // right.
  for (const QString& actor : {employee, formerAdmin, deletedAdmin, QString(), QStringLiteral("  ")}) {
    // Names the actor in every failure message of this pass.
    SCOPED_TRACE(actor.toStdString());
    EXPECT_EQ(repository_->createUser(actor, QStringLiteral("newbie"), QStringLiteral("12345678"), UserRole::employee)
                  .result().failure(), denied);
    // Here the employee tries to make itself an administrator, which is why its stored role is
    // checked after the loop.
    EXPECT_EQ(repository_->updateUser(actor, {.userId = employee, .role = UserRole::admin}).result().failure(), denied);
    EXPECT_EQ(repository_->deleteUser(actor, adminId_).result().failure(), denied);
    EXPECT_EQ(repository_->resetUserPassword(actor, adminId_, QStringLiteral("taken-over")).result().failure(), denied);
  }
  // The denials are backed by the data: the role is unchanged, the owner still exists and signs in
  // with the old password, and no "newbie" appears in the list.
  EXPECT_EQ(storedUser(*db_, employee).role, QStringLiteral("employee"));
  EXPECT_FALSE(storedUser(*db_, adminId_).isDeleted);
  EXPECT_TRUE(signIn(QStringLiteral("owner"), kSeedPassword).isOk());
  EXPECT_EQ(repository_->getAllUsers().result().value().size(), 3u);  // owner, cashier, former

  // An override of createUser alone does not hand out the administrator role.
  grant(employee, QStringLiteral("createUser"));
  EXPECT_TRUE(repository_->createUser(employee, QStringLiteral("helper"), QStringLiteral("12345678"), UserRole::employee)
                  .result().isOk());
  EXPECT_EQ(repository_->createUser(employee, QStringLiteral("boss"), QStringLiteral("12345678"), UserRole::admin)
                .result().failure(), denied);
}

TEST_F(UserRepositoryTest, TheFirstAdministratorOnlyComesIntoAFileWithoutAccounts) {
  // Uses folders of its own, because the fixture's database already holds the owner.
  testing::TempDataFolder emptyFolder;
  auto emptyDb = emptyFolder.openDatabase();
  UserRepositoryImpl fresh(emptyDb);
  EXPECT_FALSE(fresh.hasUsers().result().value());

  // Two first-run screens at once: exactly one account results.
  auto first = fresh.createFirstAdmin(QStringLiteral("admin"), QStringLiteral("12345678"));
  // Started before the first result is taken, so both requests are under way together and either
  // may win.
  auto second = fresh.createFirstAdmin(QStringLiteral("admin2"), QStringLiteral("12345678"));
  const auto a = first.result();
  const auto b = second.result();
  // Two different outcomes mean exactly one success; the lines below then pick out the loser and
  // the winner without assuming an order.
  EXPECT_NE(a.isOk(), b.isOk());
  const Failure refused = a.isOk() ? b.failure() : a.failure();
  EXPECT_EQ(refused.code(), QStringLiteral("USERS_ALREADY_EXIST"));
  EXPECT_TRUE(refused.is(FailureKind::Conflict));
  const User made = a.isOk() ? a.value() : b.value();
  EXPECT_EQ(made.role, UserRole::admin);
  EXPECT_EQ(fresh.getAllUsers().result().value().size(), 1u);

  // An inactive account is an account too.
  testing::TempDataFolder inactiveFolder;
  auto inactiveDb = inactiveFolder.openDatabase();
  seedUser(*inactiveDb, {.username = QStringLiteral("idle"), .isActive = false});
  // The same refusal as above, although nobody could sign in with the idle account.
  EXPECT_EQ(UserRepositoryImpl(inactiveDb).createFirstAdmin(QStringLiteral("intruder"), QStringLiteral("12345678"))
                .result().failure().code(),
            QStringLiteral("USERS_ALREADY_EXIST"));
}

// Counts active administrators only. Deleting, deactivating and demoting the last one all end in
// the same code.
TEST_F(UserRepositoryTest, TheLastActiveAdministratorCannotBeRemovedDeactivatedOrDemoted) {
  // Exists so that the owner is not the only administrator on record, yet still the only active
  // one.
  const QString inactiveAdmin = seedUser(*db_, {.username = QStringLiteral("old-boss"), .role = QStringLiteral("admin"),
                                                .isActive = false});
  const QString lastAdmin = QStringLiteral("LAST_ACTIVE_ADMIN");
  EXPECT_EQ(repository_->deleteUser(adminId_, adminId_).result().failure().code(), lastAdmin);
  EXPECT_EQ(repository_->updateUser(adminId_, {.userId = adminId_, .isActive = false}).result().failure().code(), lastAdmin);
  EXPECT_EQ(repository_->updateUser(adminId_, {.userId = adminId_, .role = UserRole::employee}).result().failure().code(),
            lastAdmin);
  // Inactive administrators can go; renaming the last one is fine.
  EXPECT_TRUE(repository_->deleteUser(adminId_, inactiveAdmin).result().isOk());
  // Gives the name the account already has, which also shows that an account does not conflict
  // with itself.
  EXPECT_TRUE(repository_->updateUser(adminId_, {.userId = adminId_, .username = QStringLiteral("owner")}).result().isOk());

  // With a second active administrator the owner may be demoted. That makes the deputy the last
  // one, so its attempt to delete itself is refused.
  const QString deputy = seedUser(*db_, {.username = QStringLiteral("deputy"), .role = QStringLiteral("admin")});
  EXPECT_TRUE(repository_->updateUser(deputy, {.userId = adminId_, .role = UserRole::employee}).result().isOk());
  EXPECT_EQ(repository_->deleteUser(deputy, deputy).result().failure().code(), lastAdmin);
}

// An edit changes just the fields it is given. The old role "Manager" is read as employee, but
// since the edit carries no role, the column keeps its original text.
TEST_F(UserRepositoryTest, EditsKeepWhatIsNotGivenAndRefuseUnknownAccounts) {
  const QString id = seedUser(*db_, {.username = QStringLiteral("cashier"), .role = QStringLiteral("Manager")});
  auto renamed = repository_->updateUser(adminId_, {.userId = id, .username = QStringLiteral(" till ")}).result();
  ASSERT_TRUE(renamed.isOk()) << renamed.failure().message().toStdString();
  EXPECT_EQ(renamed.value().username, QStringLiteral("till"));
  EXPECT_EQ(renamed.value().role, UserRole::employee);
  EXPECT_EQ(storedUser(*db_, id).role, QStringLiteral("Manager"));
  EXPECT_EQ(repository_->updateUser(adminId_, {.userId = id, .username = QStringLiteral("owner")}).result().failure(),
            ConflictFailure(QStringLiteral("اسم المستخدم موجود بالفعل"), QStringLiteral("USERNAME_EXISTS")));

  // A deleted account and an id that never existed give the same failure in all three operations.
  const QString deleted = seedUser(*db_, {.username = QStringLiteral("gone"), .isDeleted = true});
  const Failure notFound = NotFoundFailure(QStringLiteral("المستخدم غير موجود"));
  for (const QString& target : {deleted, QStringLiteral("no-such-id")}) {
    EXPECT_EQ(repository_->updateUser(adminId_, {.userId = target, .isActive = true}).result().failure(), notFound);
    EXPECT_EQ(repository_->deleteUser(adminId_, target).result().failure(), notFound);
    EXPECT_EQ(repository_->resetUserPassword(adminId_, target, QStringLiteral("12345678")).result().failure(), notFound);
  }
}

TEST_F(UserRepositoryTest, APasswordResetNeedsEightCharactersAndClearsTheLock) {
  const QString id = seedUser(*db_, {.username = QStringLiteral("cashier")});
  // Locked for another ten minutes, so the sign-in at the end can work only if the reset lifted
  // the lock.
  testing::setLockState(*db_, id, 5, DateTime::now().addSeconds(600));
  // Seven characters, one short of the minimum.
  EXPECT_EQ(repository_->resetUserPassword(adminId_, id, QStringLiteral("1234567")).result().failure(),
            ValidationFailure(QStringLiteral("كلمة المرور يجب أن تكون 8 أحرف على الأقل")));
  ASSERT_TRUE(repository_->resetUserPassword(adminId_, id, QStringLiteral("12345678")).result().isOk());
  const auto stored = storedUser(*db_, id);
  // Count and lock are cleared together; a leftover count of 5 would let the next wrong password
  // lock the account again.
  EXPECT_EQ(stored.failedLoginAttempts, 0);
  EXPECT_FALSE(stored.lockedUntil);
  EXPECT_TRUE(signIn(QStringLiteral("cashier"), QStringLiteral("12345678")).isOk());
}

TEST_F(UserRepositoryTest, ListsAndCountsSkipDeletedAccountsAndReadRetiredRoles) {
  // Inactive but not deleted, so it belongs in the list. Together with the owner and acct2 that
  // makes three; the deleted acct3 is left out.
  seedUser(*db_, {.username = QStringLiteral("acct1"), .role = QStringLiteral("CASHIER"), .isActive = false});
  seedUser(*db_, {.username = QStringLiteral("acct2"), .role = QStringLiteral("cafeteriaWorker")});
  seedUser(*db_, {.username = QStringLiteral("acct3"), .role = QStringLiteral("viewer"), .isDeleted = true});
  const auto users = repository_->getAllUsers().result().value();
  ASSERT_EQ(users.size(), 3u);
  // Both old role names are read as employee instead of failing the list.
  EXPECT_EQ(users[1].role, UserRole::employee);
  EXPECT_EQ(users[2].role, UserRole::employee);

  testing::TempDataFolder other;
  auto onlyDeleted = other.openDatabase();
  seedUser(*onlyDeleted, {.username = QStringLiteral("gone"), .isDeleted = true});
  UserRepositoryImpl deletedOnly(onlyDeleted);
  // Deleted accounts do not count as users here, although their names stay reserved when accounts
  // are created.
  EXPECT_FALSE(deletedOnly.hasUsers().result().value());
  EXPECT_TRUE(deletedOnly.getAllUsers().result().value().empty());
}

TEST_F(UserRepositoryTest, AStoredRoleThatIsNoRoleFailsTheRead) {
  // Unlike the old role names, "superuser" is not recognised, and this one row fails the whole
  // list even though the owner's row is valid.
  seedUser(*db_, {.username = QStringLiteral("odd"), .role = QStringLiteral("superuser")});
  const auto failure = repository_->getAllUsers().result().failure();
  EXPECT_TRUE(failure.is(FailureKind::Database));
  EXPECT_TRUE(failure.message().startsWith(QStringLiteral("فشل قراءة المستخدمين: ")));
}

}  // namespace
}  // namespace orvanta
