/*
 * Makes changed copies of a user, tests its lock against a given time and prints it.
 */
#include "core/security/user.h"

namespace orvanta {

User User::copyWith(const Changes& changes) const {
  User copy = *this;
  if (changes.failedLoginAttempts) copy.failedLoginAttempts = *changes.failedLoginAttempts;
  // The outer optional says whether to change the field, the inner one is the new value: an outer
  // one holding nullopt clears the lock.
  if (changes.lockedUntil) copy.lockedUntil = *changes.lockedUntil;
  return copy;
}

// At exactly lockedUntil the lock has ended.
bool User::isLockedAt(const DateTime& now) const { return lockedUntil.has_value() && now < *lockedUntil; }

void PrintTo(const User& user, std::ostream* os) {
  *os << "User(" << user.id.toStdString() << ", " << user.username.toStdString() << ", "
      << userRoleName(user.role).toStdString() << ", attempts " << user.failedLoginAttempts << ", lockedUntil "
      << (user.lockedUntil ? user.lockedUntil->toStorageText().toStdString() : std::string("null")) << ')';
}

}  // namespace orvanta
