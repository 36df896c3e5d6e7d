/*
 * Signs users in and manages their accounts, answering through futures. A call checks its
 * arguments where it has any to check, runs its steps on the database worker and sends the outcome
 * through reported, which settles the failure kind and the log. Passwords are hashed or verified
 * between database operations, outside any transaction. Account changes check the actor's
 * permission and write within one transaction, so the facts they were allowed on still hold at the
 * write. Early refusals return directly and are not logged by reported.
 */
#include "features/users/data/repositories/user_repository_impl.h"

#include "core/database/app_database.h"
#include "core/database/daos/users_dao.h"
#include "core/database/repository_operation.h"
#include "core/error/future_result.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/logger.h"
#include "core/utils/text_validation.h"
#include "features/users/data/datasources/user_local_data_source.h"
#include "features/users/domain/usecases/user_usecases.h"

#include <algorithm>
#include <chrono>

namespace orvanta {

namespace {

const QString kWrongCredentials = QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة");

// How one operation reports what its steps threw: the Arabic prefix of errors of no known kind,
// whether a ValidationException is the caller's own refusal, and the phrase of its log lines.
struct Operation {
  const char* unexpectedPrefix;
  bool ownValidation;
  const char* logPhrase;
};

constexpr Operation kGetAll{"فشل قراءة المستخدمين", false, "getting all users"};
constexpr Operation kHasUsers{"فشل التحقق من المستخدمين", false, "checking if users exist"};
constexpr Operation kSignIn{"فشل تسجيل الدخول", false, "during authentication"};
// The one operation that shows a ValidationException to the caller as it is; under the others it
// becomes an unexpected failure.
constexpr Operation kCreate{"فشل إنشاء المستخدم", true, "creating user"};
constexpr Operation kUpdate{"فشل تحديث المستخدم", false, "updating user"};
constexpr Operation kDelete{"فشل حذف المستخدم", false, "deleting user"};
constexpr Operation kReset{"فشل إعادة تعيين كلمة المرور", false, "resetting password"};

QString prefixOf(const Operation& op) { return QString::fromUtf8(op.unexpectedPrefix); }

// The failure the caller sees for what a step threw: data-source codes become the kinds of the
// failure table, and every fault is logged once.
Failure userFailure(const Failure& failure, const Operation& op) {
  Failure out = failure;
  // The data source speaks only in DatabaseException, so its two refusals are told from real
  // faults by their code.
  if (failure.is(FailureKind::Database)) {
    if (failure.code() == QLatin1String("USER_NOT_FOUND")) {
      out = NotFoundFailure(failure.message());
    } else if (failure.code() == QLatin1String("USERNAME_EXISTS")) {
      out = ConflictFailure(failure.message(), failure.code());
    } else {
      // Rebuilt from the message alone: the operation code, such as USER_READ_ERROR, is not passed
      // on to the caller.
      out = DatabaseFailure(failure.message());
    }
  } else if (failure.is(FailureKind::Validation) && !op.ownValidation) {
    // Example: a validation message M thrown during kUpdate reads as the kUpdate prefix, a colon
    // and M.
    out = UnexpectedFailure(prefixOf(op) + QStringLiteral(": ") + failure.message());
  }
  // Stays null for kinds outside the switch, such as not found or conflict, which are ordinary
  // refusals and get no error line. The switch looks at `out`, so a USER_NOT_FOUND that was
  // recoded above is not logged as a database error.
  const char* kind = nullptr;
  switch (out.kind()) {
    case FailureKind::Database: kind = "Database"; break;
    case FailureKind::Encryption: kind = "Encryption"; break;
    case FailureKind::Validation: kind = "Validation"; break;
    case FailureKind::Unexpected: kind = "Unexpected"; break;
    default: break;
  }
  if (kind != nullptr) {
    Logger::error(QString::fromLatin1(kind) + QStringLiteral(" error ") + QString::fromLatin1(op.logPhrase),
                  out.message());
  }
  return out;
}

// Apply it once, at the end of a chain, or a fault is logged twice. `op` is copied into the
// continuation; its pointers refer to string literals, which outlive it.
template <class T>
Future<T> reported(Future<T> future, const Operation& op) {
  return future.then(QtFuture::Launch::Sync, [op](Result<T> result) -> Result<T> {
    if (result.isOk()) return result;
    return userFailure(result.failure(), op);
  });
}

// Refuses to leave the file without an active administrator: `stored` is the account before the
// change, `role` and `active` what it becomes. On the worker, inside the change's transaction.
void requireAnotherActiveAdmin(const UserLocalDataSource& source, const User& stored, UserRole role, bool active) {
  const bool activeAdmin = stored.role == UserRole::admin && stored.isActive;
  // Nothing is lost when the account was no active administrator before or still is one after, so
  // the count is skipped.
  if (!activeAdmin || (role == UserRole::admin && active)) return;
  // The row has not been changed yet, so the count includes this account: 1 means it is the last
  // one and is refused, 2 means another remains. Calling this after the write would break that
  // reading.
  if (source.countActiveAdmins() <= 1) {
    throw ConflictException(QStringLiteral("لا يمكن حذف آخر مسؤول نشط أو تعطيله أو تغيير دوره"),
                            QStringLiteral("LAST_ACTIVE_ADMIN"));
  }
}

// Throws with the code that userFailure turns into a not-found failure.
User requireStoredUser(const UserLocalDataSource& source, const QString& userId) {
  auto stored = source.getUserById(userId);
  if (!stored) throw DatabaseException(QStringLiteral("المستخدم غير موجود"), QStringLiteral("USER_NOT_FOUND"));
  return *stored;
}

}  // namespace

UserRepositoryImpl::UserRepositoryImpl(std::shared_ptr<AppDatabase> db, AccountLockoutService lockout)
    : db_(std::move(db)), lockout_(std::move(lockout)) {
  Logger::debug(QStringLiteral("PasswordHasher initialized with Argon2id algorithm"));
}

Future<std::vector<User>> UserRepositoryImpl::getAllUsers() {
  Logger::debug(QStringLiteral("Getting all users"));
  auto read = runRepositoryOperation<std::vector<User>>(*db_, prefixOf(kGetAll), [](AppDatabase& d) {
    auto users = UserLocalDataSource(d).getAllUsers();
    Logger::debug(QStringLiteral("Retrieved %1 users").arg(users.size()));
    return users;
  });
  return reported(read, kGetAll);
}

Future<bool> UserRepositoryImpl::hasUsers() {
  Logger::debug(QStringLiteral("Checking if any users exist"));
  auto read = runRepositoryOperation<bool>(*db_, prefixOf(kHasUsers),
                                           [](AppDatabase& d) { return UserLocalDataSource(d).hasUsers(); });
  return reported(read, kHasUsers);
}

// Works in three steps: find the account and check that it may sign in, verify the password away
// from the database, then record the outcome in a second database operation. Each later step takes
// a plain value, so it runs only if the one before succeeded.
Future<User> UserRepositoryImpl::authenticateUser(const QString& username, const QString& password) {
  Logger::info(QStringLiteral("Authenticating user: ") + username);
  // The password is trimmed only for this blank test; it is verified exactly as typed. The name is
  // used trimmed, as it is stored.
  if (username.trimmed().isEmpty() || password.trimmed().isEmpty()) {
    return readyResult<User>(AuthenticationFailure(QStringLiteral("اسم المستخدم وكلمة المرور مطلوبان")));
  }
  const QString name = username.trimmed();
  // Local copies let the later steps run without touching this repository object.
  const auto lockout = lockout_;
  const auto db = db_;

  auto found = runRepositoryOperation<User>(*db, prefixOf(kSignIn), [name, lockout](AppDatabase& d) -> Result<User> {
    auto user = UserLocalDataSource(d).getUserByUsername(name);
    if (!user) {
      Logger::warning(QStringLiteral("User not found: ") + name);
      return AuthenticationFailure(kWrongCredentials);
    }
    // Inactive and locked accounts are turned away before the password is verified, so these
    // attempts are not counted and even the right password does not open a locked account.
    if (!user->isActive) {
      Logger::warning(QStringLiteral("Attempt to login to inactive account: ") + name);
      return AuthenticationFailure(QStringLiteral("الحساب غير نشط"));
    }
    if (user->isLocked()) {
      // The cast drops the seconds: 14 minutes 59 seconds left is shown as 14.
      const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(lockout.getRemainingLockoutTime(*user));
      Logger::warning(QStringLiteral("Attempt to login to locked account: ") + name);
      return AuthenticationFailure(QStringLiteral("الحساب مقفل. حاول مرة أخرى بعد ") +
                                   QString::number(minutes.count()) + QStringLiteral(" دقيقة"));
    }
    return *user;
  });

  const PasswordHasher hasher = hasher_;
  auto verified = thenResult(found, [hasher, password](User user) {
    // Pairs the user with the answer for the next step. A wrong password is a successful result
    // holding false, not a failure; otherwise the chain would stop before the attempt is counted.
    return resultFromFuture(hasher.verifyPassword(password, user.passwordHash), prefixOf(kSignIn))
        .then(QtFuture::Launch::Sync, [user](Result<bool> match) -> Result<std::pair<User, bool>> {
          if (match.isFailure()) return match.failure();
          return std::make_pair(user, match.value());
        });
  });

  auto signedIn = thenResult(verified, [db, name, lockout](std::pair<User, bool> checked) {
    const QString id = checked.first.id;
    if (checked.second) {
      return runRepositoryOperation<User>(*db, prefixOf(kSignIn), [id, name](AppDatabase& d) -> Result<User> {
        Logger::info(QStringLiteral("User authenticated successfully: ") + name);
        UserLocalDataSource source(d);
        // Written before the read below, so the returned user carries the new login time.
        source.updateLastLogin(id);
        auto stored = source.getUserById(id);
        if (!stored) return UnexpectedFailure(QStringLiteral("فشل تحديث معلومات تسجيل الدخول"));
        return *stored;
      });
    }
    return runRepositoryOperation<User>(*db, prefixOf(kSignIn), [id, name, lockout](AppDatabase& d) -> Result<User> {
      Logger::warning(QStringLiteral("Invalid password for user: ") + name);
      // The count is taken from the row as it is now, in the same transaction as its write, so
      // two refused attempts in flight both count.
      return d.transaction([&]() -> Result<User> {
        UserLocalDataSource source(d);
        auto current = source.getUserById(id);
        // The account can disappear while the password is being verified; the answer is then the
        // same as for an unknown name.
        if (!current) return AuthenticationFailure(kWrongCredentials);
        // Gives back a changed copy of the user; nothing is stored until the calls that follow.
        const User counted = lockout.recordFailedLogin(*current);
        // Saved before the lock is decided, so the count is written on both paths. The refusals
        // below are returned as values: an exception leaving the transaction would put this write
        // at risk.
        source.updateFailedLoginAttempts(id, counted.failedLoginAttempts);
        if (counted.isLocked() && counted.lockedUntil) {
          source.lockUser(id, *counted.lockedUntil);
          Logger::warning(QStringLiteral("Account locked due to failed attempts: ") + name);
          return AuthenticationFailure(QStringLiteral("تم قفل الحساب بسبب محاولات تسجيل دخول فاشلة متعددة"));
        }
        // Kept from going below zero when the count has passed the limit. With a limit of 5, for
        // example, a count of 2 would leave 3.
        const int64_t left = std::max<int64_t>(0, AccountLockoutService::kMaxFailedAttempts - counted.failedLoginAttempts);
        return AuthenticationFailure(QStringLiteral("اسم المستخدم أو كلمة المرور غير صحيحة. المحاولات المتبقية: ") +
                                     QString::number(left));
      });
    });
  });
  // Covers all three steps, so a fault in any of them is reported as a sign-in error and logged
  // once.
  return reported(signedIn, kSignIn);
}

// There is no account yet to act for, so no actor is passed; insertAccount then insists on an
// empty users table instead of a permission.
Future<User> UserRepositoryImpl::createFirstAdmin(const QString& username, const QString& password) {
  Logger::info(QStringLiteral("Creating the first administrator: ") + username);
  return insertAccount(std::nullopt, username, password, UserRole::admin);
}

Future<User> UserRepositoryImpl::createUser(const QString& actorUserId, const QString& username,
                                            const QString& password, UserRole role) {
  Logger::info(QStringLiteral("Creating user: ") + username + QStringLiteral(" with role: ") + userRoleName(role));
  return insertAccount(actorUserId, username, password, role);
}

// Shared by both ways of creating an account. With an actor, the actor's permissions decide;
// without one, the table must hold no users.
Future<User> UserRepositoryImpl::insertAccount(std::optional<QString> actorUserId, const QString& username,
                                               const QString& password, UserRole role) {
  // All the input checks come before hashing, so refused input costs no hash. The blank checks
  // come first to give each field its own message.
  if (username.trimmed().isEmpty()) return readyResult<User>(ValidationFailure(QStringLiteral("اسم المستخدم مطلوب")));
  if (password.trimmed().isEmpty()) return readyResult<User>(ValidationFailure(QStringLiteral("كلمة المرور مطلوبة")));
  if (auto refusal = newAccountRefusal(username, password)) return readyResult<User>(*refusal);
  // Tests the trimmed name because that is the form that gets stored.
  if (auto problem = controlCharactersProblem(username.trimmed(), QStringLiteral("اسم المستخدم"))) {
    return readyResult<User>(ValidationFailure(*problem));
  }

  const auto db = db_;
  // Argon2id is slow by design, so the hash is finished before the transaction opens and the
  // database is not held up meanwhile.
  auto hashed = resultFromFuture(hasher_.hashPassword(password), prefixOf(kCreate));
  auto created = thenResult(hashed, [db, actorUserId, username, role](QString hash) {
    return runRepositoryOperation<User>(*db, prefixOf(kCreate), [=](AppDatabase& d) {
      return d.transaction([&] {
        if (actorUserId) {
          // Checked in the transaction of the insert, so the permission still applies when the row
          // is written.
          requireActorPermissionNow(d, *actorUserId, Permission::createUser);
          // Creating an administrator hands out a role, which takes assignRole on top of
          // createUser; the other roles need createUser alone.
          if (role == UserRole::admin) requireActorPermissionNow(d, *actorUserId, Permission::assignRole);
        } else if (d.dao<UsersDao>().countUsers() > 0) {
          // Counted in the transaction of the insert: two first-run screens cannot both succeed.
          throw ConflictException(QStringLiteral("تم إعداد حساب المسؤول بالفعل. سجّل الدخول بحساب موجود"),
                                  QStringLiteral("USERS_ALREADY_EXIST"));
        }
        // The name goes in untrimmed; the data source trims it and refuses a taken one.
        User user = UserLocalDataSource(d).createUser(username, hash, role);
        Logger::info(QStringLiteral("User created successfully: ") + user.id);
        return user;
      });
    });
  });
  return reported(created, kCreate);
}

// Checks a new name before touching the database, then decides and writes in one transaction. A
// field missing from `update` means no change.
Future<User> UserRepositoryImpl::updateUser(const QString& actorUserId, const UserUpdate& update) {
  Logger::info(QStringLiteral("Updating user: ") + update.userId);
  if (update.username) {
    if (update.username->trimmed().isEmpty()) {
      return readyResult<User>(ValidationFailure(QStringLiteral("اسم المستخدم لا يمكن أن يكون فارغاً")));
    }
    if (auto refusal = usernameLengthRefusal(*update.username)) return readyResult<User>(*refusal);
    if (auto problem = controlCharactersProblem(update.username->trimmed(), QStringLiteral("اسم المستخدم"))) {
      return readyResult<User>(ValidationFailure(*problem));
    }
  }
  auto written = runRepositoryOperation<User>(*db_, prefixOf(kUpdate), [actorUserId, update](AppDatabase& d) {
    return d.transaction([&] {
      requireActorPermissionNow(d, actorUserId, Permission::updateUser);
      UserLocalDataSource source(d);
      const User stored = requireStoredUser(source, update.userId);
      // The role the account will have: the requested one, or the stored one when none was sent.
      const UserRole role = update.role.value_or(stored.role);
      // Only a real change needs assignRole. A form that sends the current role back passes with
      // updateUser alone.
      if (role != stored.role) requireActorPermissionNow(d, actorUserId, Permission::assignRole);
      // Has to come before the write, since it counts the administrators as they still are.
      // Switching off the only active one ends here with LAST_ACTIVE_ADMIN.
      requireAnotherActiveAdmin(source, stored, role, update.isActive.value_or(stored.isActive));
      User user = source.updateUser(update);
      Logger::info(QStringLiteral("User updated successfully: ") + user.id);
      return user;
    });
  });
  return reported(written, kUpdate);
}

Future<void> UserRepositoryImpl::deleteUser(const QString& actorUserId, const QString& userId) {
  Logger::info(QStringLiteral("Deleting user: ") + userId);
  auto written = runRepositoryOperation<void>(*db_, prefixOf(kDelete), [actorUserId, userId](AppDatabase& d) {
    d.transaction([&] {
      requireActorPermissionNow(d, actorUserId, Permission::deleteUser);
      UserLocalDataSource source(d);
      const User stored = requireStoredUser(source, userId);
      // For the administrator rule, a deletion is the same role becoming inactive, hence the
      // false.
      requireAnotherActiveAdmin(source, stored, stored.role, false);
      source.deleteUser(userId);
    });
    // Logged after the transaction has returned, so a refused or failed deletion leaves no success
    // line.
    Logger::info(QStringLiteral("User deleted successfully: ") + userId);
  });
  return reported(written, kDelete);
}

// Replaces the password on an administrator's behalf without asking for the old one. The length is
// checked before the costly hash, the permission inside the write's transaction.
Future<void> UserRepositoryImpl::resetUserPassword(const QString& actorUserId, const QString& userId,
                                                   const QString& newPassword) {
  Logger::info(QStringLiteral("Admin resetting password for user: ") + userId);
  if (auto refusal = passwordLengthRefusal(newPassword)) return readyResult<void>(*refusal);
  const auto db = db_;
  auto hashed = resultFromFuture(hasher_.hashPassword(newPassword), prefixOf(kReset));
  auto written = thenResult(hashed, [db, actorUserId, userId](QString hash) {
    return runRepositoryOperation<void>(*db, prefixOf(kReset), [=](AppDatabase& d) {
      d.transaction([&] {
        requireActorPermissionNow(d, actorUserId, Permission::changeUserPassword);
        UserLocalDataSource source(d);
        // Throws USER_NOT_FOUND for an unknown id, so the unlock below is not reached.
        source.changePassword(userId, hash);
        // Clears the lock along with the change; otherwise a user locked out by wrong attempts
        // would still be refused with the new password. One transaction keeps the two writes
        // together.
        source.unlockUser(userId);
      });
      Logger::info(QStringLiteral("Password reset successfully by admin for user: ") + userId);
    });
  });
  return reported(written, kReset);
}

}  // namespace orvanta
