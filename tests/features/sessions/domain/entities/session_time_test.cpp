/*
 * Pins the time and money arithmetic behind a session's bill to worked figures. Seconds become
 * billable minutes and then a time cost, a Session derives its elapsed time from its status and
 * clock anchor, and allocateSettlement divides a total into net and tax per component. Those parts
 * then serve as weights for splitByWeight, which spreads the amount left after points. Amounts are
 * whole piastres, so rounding and leftover units matter.
 */
#include "core/utils/invoice_calculator.h"
#include "features/sessions/data/models/session_model_mapper.h"
#include "features/sessions/domain/entities/session.h"
#include "features/sessions/domain/services/settlement_allocation.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

// A started minute counts in full, minutes round up to the increment, and the rate is per 60
// minutes. So 61 s is 2 minutes, billed as 15, and 3000 * 15 / 60 = 750. The minimum comes last
// and needs some time to bill: one second costs 50 and is raised to 500.
TEST(TimeCost, followsTheFormulaForEachCase) {
  const struct {
    const char* name;
    int64_t seconds;
    std::optional<int64_t> fixed;
    int64_t rate, minimum, increment, expected;
  } cases[] = {
      {"61 s at 3000 in 15-minute steps", 61, std::nullopt, 3000, 0, 15, 750},
      {"no time with a minimum costs nothing", 0, std::nullopt, 3000, 500, 15, 0},
      {"negative time counts as none", -30, std::nullopt, 3000, 500, 15, 0},
      {"one second bills a minute, then the minimum", 1, std::nullopt, 3000, 500, 1, 500},
      {"increment 0 behaves as 1", 61, std::nullopt, 3000, 0, 0, 100},
      {"negative increment behaves as 1", 61, std::nullopt, 3000, 0, -5, 100},
      {"fixed charge wins over everything", 7200, 1500, 3000, 5000, 15, 1500},
      {"fixed charge 0 falls back to the hourly formula", 3600, 0, 3000, 0, 15, 3000},
      {"35 minutes in 15-minute steps", 35 * 60, std::nullopt, 3000, 500, 15, 2250},
      {"division truncates", 60, std::nullopt, 100, 0, 1, 1},
      {"huge products saturate instead of wrapping", std::numeric_limits<int64_t>::max() / 2, std::nullopt,
       std::numeric_limits<int64_t>::max(), 0, 1, std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(calculateTimeCostPiastres(c.seconds, c.fixed, c.rate, c.minimum, c.increment), c.expected) << c.name;
  }
  EXPECT_EQ(calculateBillableMinutes(0), 0);
  EXPECT_EQ(calculateBillableMinutes(1), 1);
  EXPECT_EQ(calculateBillableMinutes(60), 1);
  EXPECT_EQ(calculateBillableMinutes(61), 2);
  EXPECT_EQ(calculateBillableMinutes(-5), 0);
}

TEST(SessionTime, elapsedAndTamperFollowTheStateOfTheSession) {
  const DateTime start = DateTime::utc(2026, 3, 14, 10, 0, 0);
  Session s;
  s.startTime = start;
  // This is the anchor for live time: an active session adds the time since it to accumulatedTime,
  // so at 90 s the result is 60 + (90 - 60) = 90.
  s.lastObservedAt = start.addSeconds(60);
  s.accumulatedTime = std::chrono::seconds(60);
  s.status = SessionStatus::Active;
  EXPECT_EQ(s.elapsedTime(start.addSeconds(90).addMicroseconds(700000)).count(), 90);  // live part cut to seconds
  EXPECT_EQ(s.elapsedTime(start.addSeconds(30)).count(), 60);                          // clock behind the anchor
  EXPECT_TRUE(s.isTampered(start.addSeconds(30)));
  EXPECT_FALSE(s.isTampered(start.addSeconds(61)));

  s.status = SessionStatus::Paused;
  EXPECT_EQ(s.elapsedTime(start.addSeconds(600)).count(), 60);

  // A legacy ended row without accumulated time: end − start − paused, never negative.
  Session legacy;
  legacy.startTime = start;
  legacy.endTime = start.addSeconds(600);
  legacy.pausedDuration = std::chrono::seconds(100);
  legacy.status = SessionStatus::Completed;
  EXPECT_EQ(legacy.elapsedTime(start).count(), 500);
  legacy.pausedDuration = std::chrono::seconds(1000);
  EXPECT_EQ(legacy.elapsedTime(start).count(), 0);
  // A completed session is not judged by the clock, so a time before its start raises nothing; the
  // stored isSuspicious flag still does.
  EXPECT_FALSE(legacy.isTampered(start.addSeconds(-100)));
  legacy.isSuspicious = true;
  EXPECT_TRUE(legacy.isTampered(start));
}

TEST(SessionTime, fixedPriceNeedsTheModeAndAPositivePrice) {
  Session s;
  s.billingMode = QStringLiteral("fixed");
  s.fixedPrice = 1500;
  EXPECT_TRUE(s.isFixedPrice());
  EXPECT_EQ(s.fixedChargePiastres(), 1500);
  s.fixedPrice = 0;
  EXPECT_FALSE(s.isFixedPrice());
  s.billingMode = QStringLiteral("hourly");
  // The price alone is not enough: in hourly mode the leftover 1500 yields nullopt, which
  // calculateTimeCostPiastres takes as no fixed charge.
  s.fixedPrice = 1500;
  EXPECT_EQ(s.fixedChargePiastres(), std::nullopt);
}

TEST(SessionMapping, readsUnknownStatusTokensAsActive) {
  SessionModel row;
  row.accumulatedSeconds = 125;
  for (const auto& [token, status] : std::vector<std::pair<QString, SessionStatus>>{
           {"paused", SessionStatus::Paused},
           {"completed", SessionStatus::Completed},
           {"cancelled", SessionStatus::Cancelled},
           {"ACTIVE", SessionStatus::Active},
           {"", SessionStatus::Active}}) {
    row.status = token;
    const Session s = SessionModelMapper::toEntity(row);
    EXPECT_EQ(s.status, status) << token.toStdString();
    EXPECT_EQ(s.billableSeconds(), 125);
  }
}

// The worked settlement: 2250 of time at 10 % membership (net 2025), one cafeteria order of
// 600 + 400, tax 424, total 3449; 449 piastres of points leave 3000 due.
TEST(SettlementAllocation, splitsTheWorkedSettlement) {
  const SettlementAllocation a =
      allocateSettlement(3449, {}, {SettledCafeteriaOrder{1000, {{"i1", 600}, {"i2", 400}}}}, 424);
  // Time net is the remainder, 3449 - 424 - 1000 = 2025. Tax is split over 2025, 600 and 400: the
  // whole parts 283, 84 and 56 leave one piastre, which goes to the largest fraction, that of
  // time.
  EXPECT_EQ(a.timeNet, 2025);
  EXPECT_EQ(a.timeTax, 284);
  EXPECT_EQ(a.lines.at("i1"), (SettlementShare{600, 84}));
  EXPECT_EQ(a.lines.at("i2"), (SettlementShare{400, 56}));
  // The whole parts add up to 2997; the three piastres left go to the largest fractions, those of
  // 600, 400 and 56, so the shares sum to exactly 3000.
  EXPECT_EQ(InvoiceCalculator::splitByWeight(3000, {2025, 284, 600, 84, 400, 56}),
            (std::vector<int64_t>{1761, 247, 522, 73, 348, 49}));
}

TEST(SettlementAllocation, keepsTabItemsAsStoredAndGivesTiesToTheEarlierWeight) {
  // A tab charge of 1140 with 140 tax, time worth 1000 with no other tax.
  const SettlementAllocation a = allocateSettlement(
      2140, {SettledPosCharge{1140, 140, {{"t1", 700, 84}, {"t2", 300, 56}}}}, {}, 140);
  // The charge includes its tax, so time gets 2140 - 140 - 1000. The stored item taxes 84 and 56
  // stay, although weighting by 700 and 300 would give 98 and 42.
  EXPECT_EQ(a.timeNet, 1000);
  EXPECT_EQ(a.timeTax, 0);
  EXPECT_EQ(a.lines.at("t1"), (SettlementShare{700, 84}));
  EXPECT_EQ(a.lines.at("t2"), (SettlementShare{300, 56}));
  // Equal weights and an odd piastre of tax: the earlier component takes it.
  const SettlementAllocation tie = allocateSettlement(201, {}, {SettledCafeteriaOrder{100, {{"c1", 100}}}}, 1);
  EXPECT_EQ(tie.timeNet, 100);
  EXPECT_EQ(tie.timeTax, 1);
  EXPECT_EQ(tie.lines.at("c1"), (SettlementShare{100, 0}));
  // Nothing to allocate: all zero.
  const SettlementAllocation none = allocateSettlement(0, {}, {}, 0);
  EXPECT_EQ(none.timeNet, 0);
  EXPECT_EQ(none.timeTax, 0);
}

}  // namespace
}  // namespace orvanta
