#include "features/sessions/data/datasources/session_planner.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// A snapshot moves the anchor forward and adds whole seconds to an active session only; a clock
// gone backwards adds nothing, keeps the anchor and flags the session.
TEST(SessionPlanner, aSnapshotAddsWholeSecondsAndNeverTakesTimeOff) {
  const DateTime anchor = DateTime::utc(2026, 3, 1, 18, 0, 0);
  struct Case {
    const char* name;
    SessionStatus status;
    int64_t microsLater;
    int64_t accumulated;
    bool suspicious;
    DateTime observedAt;
  };
  const std::vector<Case> cases = {
      {"active, 90.9 s later", SessionStatus::Active, 90'900'000, 100 + 90, false, anchor.addMicroseconds(90'900'000)},
      {"paused, an hour later", SessionStatus::Paused, 3'600'000'000, 100, false, anchor.addSeconds(3600)},
      {"active, a second earlier", SessionStatus::Active, -1'000'000, 100, true, anchor},
  };
  for (const Case& c : cases) {
    SessionModel row;
    row.startTime = anchor.addSeconds(-600);
    row.lastObservedAt = anchor;
    row.accumulatedSeconds = 100;
    const DateTime now = anchor.addMicroseconds(c.microsLater);
    const SessionPlanner::Observation seen = SessionPlanner::observe(row, c.status, now);
    EXPECT_EQ(seen.rolledBack, c.suspicious) << c.name;
    EXPECT_EQ(row.isSuspicious, c.suspicious) << c.name;
    EXPECT_EQ(row.accumulatedSeconds, c.accumulated) << c.name;
    EXPECT_EQ(row.lastObservedAt, std::optional<DateTime>(c.observedAt)) << c.name;
    EXPECT_EQ(row.updatedAt, now) << c.name;
  }
}

// The bill of a session whose prepaid minutes cover part of its time: the covered minutes come
// off before pricing, and the minimum charge no longer applies.
TEST(SessionPlanner, coveredMinutesComeOffTheTimeAndLiftTheMinimum) {
  Session session;
  session.id = QStringLiteral("s");
  session.lockedHourlyRate = 6000;
  session.lockedMinimumCharge = 5000;
  session.lockedRoundingMinutes = 1;
  session.accumulatedTime = std::chrono::seconds(90 * 60);
  PlannedPackageUsage take;
  take.package.id = QStringLiteral("p");
  take.minutes = 80;
  take.value = 8000;
  const SessionBill covered = SessionPlanner::bill(session, QStringLiteral("PS 1"), {}, {}, {take}, std::nullopt, 0);
  EXPECT_EQ(covered.billableMinutes, 90);
  EXPECT_EQ(covered.coveredMinutes(), 80);
  EXPECT_EQ(covered.timeCost, 1000);  // 10 minutes at 100 a minute, below the minimum
  EXPECT_EQ(SessionPlanner::bill(session, QStringLiteral("PS 1"), {}, {}, {}, std::nullopt, 0).timeCost, 9000);
}

}  // namespace
}  // namespace orvanta
