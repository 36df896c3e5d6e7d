/*
 * Works out the user value that follows a failed sign-in and the time left on its lock, both by
 * the clock given to the constructor.
 */
#include "core/utils/account_lockout_service.h"

namespace orvanta {

AccountLockoutService::AccountLockoutService(Now now) : now_(std::move(now)) {}

User AccountLockoutService::recordFailedLogin(const User& user) const {
  const int64_t attempts = user.failedLoginAttempts + 1;
  if (attempts < kMaxFailedAttempts) return user.copyWith({.failedLoginAttempts = attempts});
  return user.copyWith({.failedLoginAttempts = attempts,
                        .lockedUntil = std::optional<DateTime>(now_().toLocal().addSeconds(kLockoutDuration.count()))});
}

std::chrono::microseconds AccountLockoutService::getRemainingLockoutTime(const User& user) const {
  if (!user.lockedUntil) return std::chrono::microseconds::zero();
  // Both moments are taken as microseconds since the epoch, so a local lock end and a clock in UTC
  // still compare correctly.
  const int64_t left = user.lockedUntil->microsecondsSinceEpoch() - now_().microsecondsSinceEpoch();
  return std::chrono::microseconds(left > 0 ? left : 0);
}

}  // namespace orvanta
