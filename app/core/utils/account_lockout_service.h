#pragma once

#include "core/utils/date_time.h"
#include "core/security/user.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace orvanta {

// Counts failed sign-ins on a user value and locks the account for half an hour from the fifth
// one on; every further failure while the count stays at 5 or more moves the end of the lock to
// half an hour after it. Writes nothing: saving the changed value is the user repository's work.
class AccountLockoutService {
 public:
  static constexpr int64_t kMaxFailedAttempts = 5;
  static constexpr std::chrono::seconds kLockoutDuration{1800};

  using Now = std::function<DateTime()>;
  explicit AccountLockoutService(Now now = &DateTime::now);

  // A copy with one more failed attempt, and locked at the threshold or above.
  [[nodiscard]] User recordFailedLogin(const User& user) const;
  // Time left until the lock ends, or zero.
  [[nodiscard]] std::chrono::microseconds getRemainingLockoutTime(const User& user) const;

 private:
  Now now_;
};

}  // namespace orvanta
