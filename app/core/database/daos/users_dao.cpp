/*
 * Keeps local accounts and the columns that login and lockout depend on. The small updates fill a
 * companion with just the columns they change, so login, failure count and lock can be written
 * apart; updateUser replaces the whole row instead. Deciding when to lock or unlock is left to the
 * caller.
 */
#include "core/database/daos/users_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

UsersDao& AppDatabase::usersDao() { return dao<UsersDao>(); }

UsersDao::UsersDao(AppDatabase& db) : db_(db) {}

std::vector<UserModel> UsersDao::getAllActiveUsers() const {
  return db_.users().list("WHERE \"is_active\" = 1 AND \"is_deleted\" = 0");
}

std::optional<UserModel> UsersDao::getUserById(const QString& id) const {
  return db_.users().lookup("WHERE \"id\" = ? AND \"is_deleted\" = 0", {id});
}

std::optional<UserModel> UsersDao::getUserByUsername(const QString& username) const {
  return db_.users().lookup("WHERE \"username\" = ? AND \"is_deleted\" = 0", {username});
}

int64_t UsersDao::countUsers() const {
  // COUNT without GROUP BY answers exactly one row, 0 for an empty table, so the result is read
  // without a check.
  return db_.selectOne("SELECT COUNT(*) FROM \"users\" WHERE \"is_deleted\" = 0")->at(0).toInt();
}

int64_t UsersDao::insertUser(const UsersCompanion& row) const { return db_.users().insert(row).value_or(0); }

bool UsersDao::updateUser(const UsersCompanion& row) const { return db_.users().replace(row); }

int UsersDao::updateLastLogin(const QString& userId) const {
  const DateTime now = DateTime::now();
  UsersCompanion c;
  c.lastLoginAt = std::optional<DateTime>(now);
  // A successful login ends the run of failures, so the next wrong password counts from 0 again.
  c.failedLoginAttempts = int64_t{0};
  c.updatedAt = now;
  return db_.users().write(c, "WHERE \"id\" = ?", {userId});
}

int UsersDao::updateFailedLoginAttempts(const QString& userId, int64_t count) const {
  UsersCompanion c;
  // Stores the count as given and adds nothing; the caller works out the new total.
  c.failedLoginAttempts = count;
  c.updatedAt = DateTime::now();
  return db_.users().write(c, "WHERE \"id\" = ?", {userId});
}

int UsersDao::lockUser(const QString& userId, const DateTime& lockedUntil) const {
  UsersCompanion c;
  c.lockedUntil = std::optional<DateTime>(lockedUntil);
  c.updatedAt = DateTime::now();
  return db_.users().write(c, "WHERE \"id\" = ?", {userId});
}

int UsersDao::unlockUser(const QString& userId) const {
  UsersCompanion c;
  c.failedLoginAttempts = int64_t{0};
  // An empty optional writes null, while a field never assigned is left out of the update;
  // dropping this line would leave the lock in place.
  c.lockedUntil = std::optional<DateTime>();
  c.updatedAt = DateTime::now();
  return db_.users().write(c, "WHERE \"id\" = ?", {userId});
}

int UsersDao::softDeleteUser(const QString& userId) const {
  UsersCompanion c;
  // The row stays in the table, so its username remains taken. Clearing is_active as well keeps
  // the account inactive for a query that tests only that flag.
  c.isActive = false;
  c.isDeleted = true;
  c.updatedAt = DateTime::now();
  return db_.users().write(c, "WHERE \"id\" = ?", {userId});
}

}  // namespace orvanta
