/*
 * Checks a countdown that calls back once when its period passes without activity. start() begins
 * it, resetTimer() begins it anew and stop() ends it. Running and pending are separate states:
 * after an expiry the service still runs, with no countdown pending until the next activity. Where
 * a test needs an expiry, or proof that none comes, it swaps in fake timers before start(); the
 * others run on real time.
 */
#include "core/services/auto_logout_service.h"

#include "support/fake_countdown.h"

#include <gtest/gtest.h>

#include <QTest>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

TEST(AutoLogoutService, CountsDownThirtyMinutesByDefault) {
  AutoLogoutService service([] {});
  EXPECT_EQ(service.period(), std::chrono::milliseconds(1800 * 1000));
  EXPECT_FALSE(service.isRunning());
  EXPECT_FALSE(service.isCountdownPending());
  service.start();
  EXPECT_TRUE(service.isCountdownPending());
  // More than 1799 of the 1800 seconds must be left, so start() and this read may lie up to a
  // second apart.
  EXPECT_GT(service.remainingTime(), 1799 * 1000);
}

TEST(AutoLogoutService, ExpiresOnceAfterThePeriodAndWaitsForTheNextActivity) {
  int expired = 0;
  testing::FakeTimers timers;
  AutoLogoutService service([&] { ++expired; }, 150ms);
  service.setCountdownForTesting(timers.countdown());
  service.start();
  timers.advance(150ms);
  EXPECT_EQ(expired, 1);
  timers.advance(400ms);  // more than two periods: no second expiry
  EXPECT_EQ(expired, 1);
  EXPECT_TRUE(service.isRunning());
  EXPECT_FALSE(service.isCountdownPending());

  service.resetTimer();
  timers.advance(150ms);
  EXPECT_EQ(expired, 2);
}

TEST(AutoLogoutService, ActivityRestartsAFullCountdownWhileASecondStartDoesNot) {
  int expired = 0;
  AutoLogoutService service([&] { ++expired; }, 1000ms);
  service.start();
  // Lets over 400 ms of the 1000 ms pass, so that a restart by the second start() would show as a
  // value near 1000.
  ASSERT_TRUE(QTest::qWaitFor([&] { return service.remainingTime() < 600; }));
  service.start();  // already running: no restart
  EXPECT_LT(service.remainingTime(), 600);
  service.resetTimer();
  EXPECT_GT(service.remainingTime(), 900);
  EXPECT_EQ(expired, 0);
}

TEST(AutoLogoutService, StoppedItNeitherExpiresNorRestarts) {
  int expired = 0;
  testing::FakeTimers timers;
  AutoLogoutService service([&] { ++expired; }, 100ms);
  service.setCountdownForTesting(timers.countdown());
  service.start();
  service.stop();
  // Activity reported after stop() must not bring a countdown back.
  service.resetTimer();
  EXPECT_FALSE(service.isCountdownPending());
  timers.advance(300ms);  // three periods: no expiry
  EXPECT_EQ(expired, 0);
}

}  // namespace
}  // namespace orvanta
