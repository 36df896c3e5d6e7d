/*
 * Runs the account queries and writes on the users table and gives every error one shape. Each
 * public method wraps its database work in guarded together with a Failing row that names the
 * operation for the log and the caller. Rows come back as UserModel and leave as User through
 * toEntity; the writing methods that need an existing account fetch it first through
 * requireStored. No transaction is opened here, so a check followed by a write holds together only
 * inside the caller's transaction.
 */
#include "features/users/data/datasources/user_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/users_dao.h"
#include "core/database/tables/users_table.h"
#include "core/error/exceptions.h"
#include "core/error/failure_map.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"
#include "features/users/data/models/user_model_mapper.h"

namespace orvanta {

namespace {

const QString kUserNotFound = QStringLiteral("المستخدم غير موجود");

// What guarded needs to report one operation: the log line, the Arabic text put before the error,
// and the code. Plain character pointers let the rows below be constexpr; guarded turns them into
// QString at the call.
struct Failing {
  const char* log;
  const char* prefix;
  const char* code;
};

constexpr Failing kReadAll{"Failed to get all users", "فشل قراءة المستخدمين: ", "USERS_READ_ERROR"};
constexpr Failing kCount{"Failed to check if users exist", "فشل التحقق من وجود مستخدمين: ", "USERS_COUNT_ERROR"};
constexpr Failing kReadById{"Failed to get user by ID", "فشل قراءة المستخدم: ", "USER_READ_ERROR"};
// Shares prefix and code with kReadById, so only the log line tells the two lookups apart.
constexpr Failing kReadByName{"Failed to get user by username", "فشل قراءة المستخدم: ", "USER_READ_ERROR"};
constexpr Failing kLastLogin{"Failed to update last login", "فشل تحديث آخر تسجيل دخول: ", "UPDATE_LOGIN_ERROR"};
constexpr Failing kAttempts{"Failed to update failed login attempts", "فشل تحديث محاولات تسجيل الدخول: ",
                            "UPDATE_ATTEMPTS_ERROR"};
constexpr Failing kLock{"Failed to lock user", "فشل قفل المستخدم: ", "LOCK_USER_ERROR"};
constexpr Failing kUnlock{"Failed to unlock user", "فشل فتح المستخدم: ", "UNLOCK_USER_ERROR"};
constexpr Failing kCreateUser{"Failed to create user", "فشل إنشاء المستخدم: ", "USER_CREATE_ERROR"};
constexpr Failing kUpdateUser{"Failed to update user", "فشل تحديث المستخدم: ", "USER_UPDATE_ERROR"};
constexpr Failing kDeleteUser{"Failed to delete user", "فشل حذف المستخدم: ", "USER_DELETE_ERROR"};
constexpr Failing kPassword{"Failed to change password", "فشل تغيير كلمة المرور: ", "CHANGE_PASSWORD_ERROR"};

// Runs `work`; our own refusals pass unchanged, any other error becomes the operation's
// DatabaseException. Programming errors are not caught.
template <class Work>
auto guarded(const Failing& failing, Work&& work) -> decltype(work()) {
  const FailureLog log = FailureLog::error(QString::fromUtf8(failing.log));
  // Programming errors pass without a log here, while the other two outcomes are given one.
  // Example: an engine error with text X during createUser comes out as the kCreateUser prefix
  // followed by X, with code USER_CREATE_ERROR.
  const FailureMap errors = FailureMap()
                                .passing({Thrown::programmingError})
                                .passing({Thrown::appException}, log)
                                .otherwise(FailureKind::Database, FailureText::after(QString::fromUtf8(failing.prefix)),
                                           FailureCode::fixed(QString::fromLatin1(failing.code)), log);
  return wrappingErrors(errors, std::forward<Work>(work));
}

// No row stays an empty optional. toEntity can throw on an unknown role, so call this inside
// guarded to give that error the operation's code.
std::optional<User> toOptionalEntity(const std::optional<UserModel>& row) {
  if (!row) return std::nullopt;
  return toEntity(*row);
}

}  // namespace

std::vector<User> UserLocalDataSource::getAllUsers() const {
  return guarded(kReadAll, [&] {
    std::vector<User> users;
    // The conversion happens inside the guarded work: one row with an unreadable role fails the
    // whole list instead of being left out.
    for (const auto& row : db_.users().list("WHERE \"is_deleted\" = 0")) users.push_back(toEntity(row));
    return users;
  });
}

bool UserLocalDataSource::hasUsers() const {
  return guarded(kCount, [&] { return db_.dao<UsersDao>().countUsers() > 0; });
}

std::optional<User> UserLocalDataSource::getUserById(const QString& id) const {
  Logger::debug(QStringLiteral("Getting user by ID: ") + id);
  return guarded(kReadById, [&] { return toOptionalEntity(db_.dao<UsersDao>().getUserById(id)); });
}

// The name is looked up as given. Names are stored trimmed, so the caller has to trim it first.
std::optional<User> UserLocalDataSource::getUserByUsername(const QString& username) const {
  Logger::debug(QStringLiteral("Getting user by username: ") + username);
  return guarded(kReadByName, [&] { return toOptionalEntity(db_.dao<UsersDao>().getUserByUsername(username)); });
}

// COUNT without GROUP BY gives exactly one row even when nothing matches, so the result is read
// without a test. Only the column is lowered, which means userRoleName must itself give a
// lower-case name. Errors are reported as kReadAll.
int64_t UserLocalDataSource::countActiveAdmins() const {
  return guarded(kReadAll, [&] {
    return db_
        .selectOne("SELECT COUNT(*) FROM \"users\" WHERE \"is_deleted\" = 0 AND \"is_active\" = 1 "
                   "AND lower(\"role\") = ?",
                   {SqlValue(userRoleName(UserRole::admin))})
        ->at(0)
        .toInt();
  });
}

// The DAO's result is dropped here and in the three methods below, so they don't tell the caller
// whether a row was changed.
void UserLocalDataSource::updateLastLogin(const QString& id) const {
  Logger::debug(QStringLiteral("Updating last login for user: ") + id);
  guarded(kLastLogin, [&] { (void)db_.dao<UsersDao>().updateLastLogin(id); });
}

// `count` is the new total, not a step to add. A caller that derives it from the stored row should
// read and write in one transaction, or a parallel attempt can be lost.
void UserLocalDataSource::updateFailedLoginAttempts(const QString& id, int64_t count) const {
  Logger::debug(QStringLiteral("Updating failed login attempts for user: ") + id);
  guarded(kAttempts, [&] { (void)db_.dao<UsersDao>().updateFailedLoginAttempts(id, count); });
}

// Only the end of the lock is passed on; the attempt count is saved by its own call.
void UserLocalDataSource::lockUser(const QString& id, const DateTime& until) const {
  Logger::debug(QStringLiteral("Locking user: ") + id + QStringLiteral(" until ") + until.toIso8601());
  guarded(kLock, [&] { (void)db_.dao<UsersDao>().lockUser(id, until); });
}

void UserLocalDataSource::unlockUser(const QString& id) const {
  Logger::debug(QStringLiteral("Unlocking user: ") + id);
  guarded(kUnlock, [&] { (void)db_.dao<UsersDao>().unlockUser(id); });
}

// Must run inside guarded and before the write. The query has no is_deleted condition, which is
// how names of deleted accounts are found.
void UserLocalDataSource::requireFreeUsername(const QString& username, const std::optional<QString>& ownId) const {
  // The name stays reserved by a deleted account (the column is unique over every row), so the
  // refusal names that case instead of leaving it to the engine's constraint text.
  const auto holder = db_.users().lookup("WHERE \"username\" = ?", {username});
  // Free when nobody holds the name or the holder is the account being renamed. A new account
  // passes no ownId, so any holder refuses it.
  if (!holder || (ownId && holder->id == *ownId)) return;
  if (holder->isDeleted) {
    throw DatabaseException(QStringLiteral("اسم المستخدم محجوز لحساب محذوف. اختر اسماً آخر"),
                            QStringLiteral("USERNAME_EXISTS"));
  }
  throw DatabaseException(QStringLiteral("اسم المستخدم موجود بالفعل"), QStringLiteral("USERNAME_EXISTS"));
}

// Returns the complete row, so that callers can change some fields and write it all back. The
// repository recognises the code USER_NOT_FOUND and reports a missing account by it.
UserModel UserLocalDataSource::requireStored(const QString& userId) const {
  auto row = db_.dao<UsersDao>().getUserById(userId);
  if (!row) throw DatabaseException(kUserNotFound, QStringLiteral("USER_NOT_FOUND"));
  return *row;
}

User UserLocalDataSource::createUser(const QString& username, const QString& passwordHash, UserRole role) const {
  const QString name = username.trimmed();
  return guarded(kCreateUser, [&] {
    // Checked before the insert so that a taken name gets its own refusal rather than a constraint
    // error under USER_CREATE_ERROR.
    requireFreeUsername(name, std::nullopt);
    const QString id = newUuidV4();
    // One clock reading fills both time columns, so they are equal on a new account.
    const DateTime now = DateTime::now();
    UsersCompanion row = UsersCompanion::insert(id, name, passwordHash, userRoleName(role), now, now);
    row.isActive = true;
    row.failedLoginAttempts = int64_t{0};
    (void)db_.dao<UsersDao>().insertUser(row);
    // Read back so that the caller gets what the table holds, including columns this method did
    // not set.
    auto stored = db_.dao<UsersDao>().getUserById(id);
    if (!stored) throw DatabaseException(QStringLiteral("فشل إنشاء المستخدم"), QStringLiteral("USER_CREATE_FAILED"));
    return toEntity(*stored);
  });
}

// Loads the row, lays the fields present in `update` over it and writes the whole row back. Absent
// fields, the password hash and the lock state keep the values just read, so a change made between
// read and write would be overwritten without a surrounding transaction.
User UserLocalDataSource::updateUser(const UserUpdate& update) const {
  return guarded(kUpdateUser, [&] {
    UserModel row = requireStored(update.userId);
    if (update.username) {
      const QString name = update.username->trimmed();
      // The comparison uses the trimmed name: " sara " sent for the account "sara" counts as
      // unchanged and skips the lookup.
      if (name != row.username) requireFreeUsername(name, row.id);
      row.username = name;
    }
    if (update.role) row.role = userRoleName(*update.role);
    if (update.isActive) row.isActive = *update.isActive;
    row.updatedAt = DateTime::now();
    (void)db_.dao<UsersDao>().updateUser(row.toCompanion());
    auto stored = db_.dao<UsersDao>().getUserById(update.userId);
    if (!stored) throw DatabaseException(QStringLiteral("فشل تحديث المستخدم"), QStringLiteral("USER_UPDATE_FAILED"));
    return toEntity(*stored);
  });
}

// requireStored is there for its refusal of an unknown id. The delete is soft: the row stays, and
// with it the claim on its username.
void UserLocalDataSource::deleteUser(const QString& userId) const {
  guarded(kDeleteUser, [&] {
    (void)requireStored(userId);
    (void)db_.dao<UsersDao>().softDeleteUser(userId);
  });
}

// Expects a finished hash, never the plain password. Lock and attempt count are left alone; a
// caller that wants them cleared calls unlockUser as well.
void UserLocalDataSource::changePassword(const QString& userId, const QString& passwordHash) const {
  Logger::debug(QStringLiteral("Changing password for user: ") + userId);
  guarded(kPassword, [&] {
    UserModel row = requireStored(userId);
    row.passwordHash = passwordHash;
    row.updatedAt = DateTime::now();
    (void)db_.dao<UsersDao>().updateUser(row.toCompanion());
  });
}

}  // namespace orvanta
