/*
 * Describes the users table once, as a macro column list, and declares from it the table, its row
 * model and the companion used for inserts. Lockout state is held in the row itself, as a failure
 * count and an optional end time, so it persists with the account.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One local account: login name, password hash, role, lockout state, soft deletion.
// Rows are never deleted; the username is unique over deleted rows too.
#define ORVANTA_USERS_COLUMNS(X)                                               \
  X(id, QString, "id", .length(1, 100))                                        \
  X(username, QString, "username", .length(3, 50).constraintText("UNIQUE"))    \
  X(passwordHash, QString, "password_hash", )                                  \
  X(role, QString, "role", .length(1, 50))                                     \
  X(isActive, bool, "is_active", .defaultValue(true))                          \
  X(failedLoginAttempts, int64_t, "failed_login_attempts", .defaultValue(0))   \
  X(lockedUntil, std::optional<DateTime>, "locked_until", )                    \
  X(lastLoginAt, std::optional<DateTime>, "last_login_at", )                   \
  X(createdAt, DateTime, "created_at", )                                       \
  X(updatedAt, DateTime, "updated_at", )                                       \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                          \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

// passwordHash must already be a hash: insert moves the text into the companion unchanged.
// Usernames have to be 3 to 50 characters long, so "ab" is out of range.
ORVANTA_DECLARE_TABLE(Users, UserModel, UsersCompanion, ORVANTA_USERS_COLUMNS,
                      static UsersCompanion insert(QString id, QString username, QString passwordHash,
                                                   QString role, DateTime createdAt, DateTime updatedAt);)

}  // namespace orvanta
