/*
 * Prepares and inspects accounts by working on the users table directly, on the database's worker,
 * while the caller waits. Accounts share one password hash unless a test supplies its own, so the
 * known password can sign them in. Only the approval helper goes through the application's own
 * authentication, after first giving the account that password.
 */
#include "support/seeded_users.h"

#include "core/database/tables/users_table.h"
#include "core/utils/id_generator.h"
#include "core/utils/password_hasher.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/services/approver_check.h"
#include "features/users/domain/usecases/user_usecases.h"
#include "support/temp_data_folder.h"

namespace orvanta::testing {

// The local static is derived on the first call, and later calls return the same string.
const QString& seedPasswordHash() {
  static const QString hash = PasswordHasher::hashPasswordNow(kSeedPassword);
  return hash;
}

QString seedUser(AppDatabase& db, const SeedUser& user) {
  const QString id = newUuidV4();
  // value_or evaluates its argument first, so the shared hash is derived even when the user brings
  // its own.
  const QString hash = user.passwordHash.value_or(seedPasswordHash());
  // Capturing locals by reference works because onWorker does not return before the work has
  // finished.
  onWorker(db, [&](AppDatabase& d) {
    const DateTime now = DateTime::now();
    UsersCompanion row = UsersCompanion::insert(id, user.username, hash, user.role, now, now);
    row.isActive = user.isActive;
    row.isDeleted = user.isDeleted;
    (void)d.users().insert(row);
  });
  return id;
}

StoredUser storedUser(AppDatabase& db, const QString& id) {
  return onWorker(db, [&](AppDatabase& d) {
    const auto row = d.users().lookup("WHERE \"id\" = ?", {id});
    if (!row) throw std::runtime_error("no such user row");
    return StoredUser{row->username,    row->role,      row->passwordHash,       row->isActive,
                      row->isDeleted,   row->failedLoginAttempts, row->lockedUntil};
  });
}

QString giveSeedPassword(AppDatabase& db, const QString& id) {
  return onWorker(db, [&](AppDatabase& d) {
    d.execute("UPDATE \"users\" SET \"password_hash\" = ? WHERE \"id\" = ?", {SqlValue(seedPasswordHash()), SqlValue(id)});
    const auto row = d.users().lookup("WHERE \"id\" = ?", {id});
    // An unknown id makes the UPDATE change no row without an error; this lookup turns that into
    // an exception, which onWorker passes to the caller.
    if (!row) throw std::runtime_error("no such user row");
    return row->username;
  });
}

ApprovalGrant seededApprovalGrant(const std::shared_ptr<AppDatabase>& db, const QString& userId,
                                  const ApprovalScope& scope, std::shared_ptr<ApprovalGrants> grants) {
  // This replaces the account's stored password, and the change remains after the call.
  const QString username = giveSeedPassword(*db, userId);
  const ApproverCheck check(std::make_shared<AuthenticateUser>(std::make_shared<UserRepositoryImpl>(db)),
                            std::move(grants));
  const Result<IssuedApproval> issued = check.check(username, kSeedPassword, scope, QStringLiteral("refused")).result();
  return issued.isOk() ? issued.value().grant : ApprovalGrant();
}

void setLockState(AppDatabase& db, const QString& id, int64_t failedAttempts, std::optional<DateTime> lockedUntil) {
  onWorker(db, [&](AppDatabase& d) {
    // Both columns are overwritten each time, so a call without lockedUntil also replaces an
    // earlier lock time. An unknown id changes nothing and raises no error.
    d.execute("UPDATE \"users\" SET \"failed_login_attempts\" = ?, \"locked_until\" = ? WHERE \"id\" = ?",
              {SqlValue(static_cast<long long>(failedAttempts)),
               lockedUntil ? SqlValue(*lockedUntil) : SqlValue(), SqlValue(id)});
  });
}

}  // namespace orvanta::testing
