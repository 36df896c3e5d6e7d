/*
 * Defines the users table, supplies its database handle, and builds the companion for a new
 * account.
 */
#include "core/database/tables/users_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Users, "users", ORVANTA_USERS_COLUMNS, )

TableHandle<Users> AppDatabase::users() { return table<Users>(); }

// An account made from these arguments alone is active, with 0 failed logins and no lock time
// given.
UsersCompanion UsersCompanion::insert(QString id, QString username, QString passwordHash, QString role,
                                      DateTime createdAt, DateTime updatedAt) {
  UsersCompanion c;
  c.id = std::move(id);
  c.username = std::move(username);
  c.passwordHash = std::move(passwordHash);
  c.role = std::move(role);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
