/*
 * Checks the count of failed logins and the lock set by the fifth one. recordFailedLogin() returns
 * the updated user, which the tests carry into the next call, and the remaining time follows from
 * lockedUntil and the clock given to the service.
 */
#include "core/utils/account_lockout_service.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using std::chrono::microseconds;
using std::chrono::seconds;

class AccountLockout : public ::testing::Test {
 protected:
  DateTime now = DateTime::local(2025, 3, 10, 21, 15);
  // The lambda reads now at each call, so a test moves time by assigning to that member.
  AccountLockoutService service{[this] { return now; }};
};

TEST_F(AccountLockout, FifthFailureLocksForHalfAnHour) {
  User user;
  user.id = QStringLiteral("u");
  for (int i = 1; i <= 4; ++i) {
    user = service.recordFailedLogin(user);
    EXPECT_EQ(user.failedLoginAttempts, i);
    EXPECT_EQ(user.lockedUntil, std::nullopt) << i;
  }
  user = service.recordFailedLogin(user);
  EXPECT_EQ(user.failedLoginAttempts, 5);
  ASSERT_TRUE(user.lockedUntil.has_value());
  EXPECT_EQ(*user.lockedUntil, now.addSeconds(1800));
  EXPECT_EQ(service.getRemainingLockoutTime(user), seconds(1800));
  EXPECT_EQ(user.id, "u");

  // Ten minutes into the lock, 1800 - 600 = 1200 seconds are left.
  now = now.addSeconds(600);
  EXPECT_EQ(service.getRemainingLockoutTime(user), seconds(1200));
  // A further failure moves the end of the lock to half an hour after it.
  const User again = service.recordFailedLogin(user);
  EXPECT_EQ(again.failedLoginAttempts, 6);
  EXPECT_EQ(*again.lockedUntil, now.addSeconds(1800));

  // Counted in seconds from the fifth failure. At 1800 the clock stands exactly on lockedUntil and
  // the lock is already over; after that the remainder stays at zero and does not turn negative.
  for (int64_t after : {1800, 1801, 86400}) {
    now = user.lockedUntil->addSeconds(after - 1800);
    EXPECT_EQ(service.getRemainingLockoutTime(user), microseconds::zero()) << after;
  }
}

TEST_F(AccountLockout, BelowTheThresholdAnEarlierLockIsKept) {
  User user;
  user.failedLoginAttempts = 0;
  user.lockedUntil = now.addSeconds(-60);  // the last lock, already over
  const User next = service.recordFailedLogin(user);
  EXPECT_EQ(next.failedLoginAttempts, 1);
  EXPECT_EQ(next.lockedUntil, user.lockedUntil);
  EXPECT_EQ(service.getRemainingLockoutTime(next), microseconds::zero());
  EXPECT_EQ(service.getRemainingLockoutTime(User{}), microseconds::zero());
}

}  // namespace
}  // namespace orvanta
