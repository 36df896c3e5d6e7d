/*
 * Copies a stored account row field by field into a User, converting only the role; a field added
 * to both types must be added here too, or it keeps its default.
 */
#include "features/users/data/models/user_model_mapper.h"

namespace orvanta {

User toEntity(const UserModel& row) {
  User user;
  user.id = row.id;
  user.username = row.username;
  user.passwordHash = row.passwordHash;
  user.role = userRoleFromString(row.role);
  user.isActive = row.isActive;
  user.failedLoginAttempts = row.failedLoginAttempts;
  user.lockedUntil = row.lockedUntil;
  user.lastLoginAt = row.lastLoginAt;
  user.createdAt = row.createdAt;
  user.updatedAt = row.updatedAt;
  user.syncedAt = row.syncedAt;
  user.isDeleted = row.isDeleted;
  return user;
}

}  // namespace orvanta
