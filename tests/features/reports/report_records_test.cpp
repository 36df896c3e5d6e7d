/*
 * Checks that report records survive being written to JSON and read back, and that the date
 * arithmetic behind reports lands on exact instants. The record tests build a value by hand, write
 * it with toJson, and compare what fromJson returns with the original; others spoil the JSON first
 * and expect ReportFormatError. The later tests run tables of cases through the period, preset and
 * schedule functions, passing the current time in as an argument so that results do not depend on
 * the day of the run. Expected moments are built with DateTime::local, so they are wall-clock
 * times in the active zone.
 */
#include "core/utils/date_preset.h"
#include "core/utils/ordered_json.h"
#include "features/reports/domain/entities/report.h"
#include "features/reports/domain/entities/report_data.h"
#include "features/reports/domain/services/report_schedule_service.h"

#include "support/time_zone.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// Collects the keys in iteration order, so comparing the result with a list checks the order in
// which the record wrote them as well as their presence.
std::vector<std::string> keysOf(const OrderedJson& json) {
  std::vector<std::string> keys;
  for (auto it = json.begin(); it != json.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(ReportRecordsTest, ProfitLossWritesItsOptionalGroupsOnlyWhenOneFigureIsSetAndReadsThemBack) {
  // The figures agree with each other: 10000 revenue less 2000 cost gives 8000 gross, less 500
  // expenses gives 7500 net, which is 75 percent of revenue. No cost line count is set, so the
  // optional keys must be absent from the list below.
  ProfitLossReportData quiet;
  quiet.totalRevenue = 10000;
  quiet.expensesByCategory = {{QStringLiteral("إيجار"), 500}};
  quiet.costOfGoodsSold = 2000;
  quiet.grossProfit = 8000;
  quiet.netProfit = 7500;
  quiet.profitMargin = 75.0;
  const OrderedJson json = quiet.toJson();
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"totalRevenue", "sessionsRevenue", "salesRevenue",
                                                    "cafeteriaRevenue", "totalExpenses", "expensesByCategory",
                                                    "costOfGoodsSold", "grossProfit", "netProfit", "profitMargin"}));
  // The number kinds matter as well as the values: amounts are written as integers and the margin
  // as a real, even though 75.0 has no fraction.
  EXPECT_TRUE(json["totalRevenue"].is_number_integer());
  EXPECT_TRUE(json["profitMargin"].is_number_float());
  EXPECT_EQ(ProfitLossReportData::fromJson(json), quiet);

  ProfitLossReportData verified = quiet;
  // One non-zero count is enough to bring in its whole group. Index 5 held expensesByCategory
  // above, so the group goes in right after totalExpenses, and the estimated count is written as 0
  // although it was never set.
  verified.verifiedCostLineCount = 2;
  EXPECT_EQ(keysOf(verified.toJson())[5], "phaseACostLineCount");
  EXPECT_EQ(verified.toJson()["estimatedCostLineCount"], 0);

  ProfitLossReportData unknown;
  // With a line of unknown cost, the figures that depend on cost are written as null instead of as
  // a misleading zero.
  unknown.unknownCostLineCount = 1;
  unknown.inventoryLosses = 300;
  const OrderedJson unknownJson = unknown.toJson();
  for (const char* key : {"costOfGoodsSold", "grossProfit", "netProfit", "profitMargin"}) {
    EXPECT_TRUE(unknownJson[key].is_null()) << key;
  }
  // Going through dump and parse tests the text form, where number kinds and nulls must survive,
  // not just the object in memory. Equality with the original shows that the nulls read back as
  // the values the record started with.
  const ProfitLossReportData back = ProfitLossReportData::fromJson(OrderedJson::parse(unknownJson.dump()));
  EXPECT_EQ(back, unknown);
  EXPECT_TRUE(back.profitReliability().isIncomplete());
}

TEST(ReportRecordsTest, SessionsDurationsTravelAsWholeMinutesAndMissingLabelsReadAsDeletedResources) {
  SessionsReportData data;
  data.totalSessions = 1;
  // One second short of an hour, which tells cutting from rounding: 59:59 must be written as 59
  // minutes, where rounding would give 60. The lost 59 seconds are why the record read back holds
  // exactly 59 minutes.
  data.totalPlayTime = std::chrono::minutes(59) + std::chrono::seconds(59);
  data.averageSessionDuration = data.totalPlayTime;
  data.sessionsByResource = {{QStringLiteral("r1"), 1}};
  data.averageDurationByResource = {{QStringLiteral("r1"), 59.0}};
  OrderedJson json = data.toJson();
  EXPECT_EQ(json["totalPlayTimeMinutes"], 59);
  // This key is optional to the reader, unlike the required ones tested below: without it the
  // label map is empty and a lookup falls back to the text for a deleted resource.
  json.erase("resourceLabels");
  const SessionsReportData back = SessionsReportData::fromJson(json);
  EXPECT_EQ(back.totalPlayTime, std::chrono::minutes(59));
  EXPECT_TRUE(back.resourceLabels.empty());
  EXPECT_EQ(back.resourceLabel(QStringLiteral("r1")), QStringLiteral("مورد محذوف"));
}

TEST(ReportRecordsTest, ReadersRefuseMissingKeysAndWholeNumbersWrittenAsReals) {
  SalesReportData sales;
  sales.topProducts = {{QStringLiteral("p"), QStringLiteral("شاي"), 2, 1250, 100.0}};
  OrderedJson json = sales.toJson();
  // The unspoiled JSON must read back first; otherwise the refusals below could come from a fault
  // shared by all the cases.
  EXPECT_EQ(SalesReportData::fromJson(json), sales);
  struct Case {
    const char* name;
    std::function<void(OrderedJson&)> spoil;
  };
  // Each case breaks one thing in a valid map. A count of 2.5 is refused, while an amount such as
  // 12.99 is accepted further down and cut to 12, so counts and amounts follow different rules.
  const std::vector<Case> cases = {
      {"a required key is missing", [](OrderedJson& j) { j.erase("netSales"); }},
      {"a count is written as a real", [](OrderedJson& j) { j["transactionCount"] = 2.5; }},
      {"a product lacks its name", [](OrderedJson& j) { j["topProducts"][0].erase("productName"); }},
      {"an amount is text", [](OrderedJson& j) { j["totalSales"] = "12"; }},
  };
  for (const Case& c : cases) {
    // Every case spoils its own copy, so one case's damage cannot cause the next one's exception.
    OrderedJson spoiled = json;
    c.spoil(spoiled);
    EXPECT_THROW((void)SalesReportData::fromJson(spoiled), ReportFormatError) << c.name;
  }
  json["totalSales"] = 12.99;  // any number: its integer part
  EXPECT_EQ(SalesReportData::fromJson(json).totalSales, 12);
}

// The exports read the inventory, cash register and employee maps back into their records: what
// a record writes it reads back whole, an open shift's nulls included, and a map missing one of
// its keys (the top level or a listed row) is refused by name.
TEST(ReportRecordsTest, TheInventoryCashAndEmployeeRecordsReadBackWhatTheyWrite) {
  InventoryReportData inventory;
  inventory.totalProducts = 2;
  inventory.lowStockProducts = {{QStringLiteral("p1"), QStringLiteral("شاي"), QStringLiteral("مشروبات"), 3, 5, 1500, 900, 4500}};
  inventory.movementsByType = {{QStringLiteral("damage"), 1}};
  inventory.topMovedProducts = {{QStringLiteral("p1"), QStringLiteral("شاي"), 2, 0, 2, -2}};
  inventory.categoryBreakdown = {{QStringLiteral("مشروبات"), 4500}};
  EXPECT_EQ(InventoryReportData::fromJson(OrderedJson::parse(inventory.toJson().dump())), inventory);

  CashRegisterReportData cash;
  cash.totalShifts = 2;
  // The first shift is closed and its last figure is the difference of the two before it: 4900 -
  // 5000 = -100. Its opening time carries 250 milliseconds, which must survive the trip through
  // text. The second shift is still open, so its closing time and the figures known only at
  // closing are empty.
  cash.shiftSummaries = {{QStringLiteral("s1"), QStringLiteral("mona"), DateTime::local(2024, 5, 3, 9, 0, 0, 250),
                          DateTime::local(2024, 5, 3, 17), 100, 5000, 5000, 4900, -100},
                         {QStringLiteral("s2"), QStringLiteral("karim"), DateTime::local(2024, 5, 4, 9), std::nullopt, 100,
                          std::nullopt, 2500, std::nullopt, std::nullopt}};
  cash.transactionsByPaymentMethod = {{QStringLiteral("cash"), 5000}, {QStringLiteral("card"), -300}};
  EXPECT_EQ(CashRegisterReportData::fromJson(OrderedJson::parse(cash.toJson().dump())), cash);

  EmployeePerformanceReportData employees;
  employees.employeeStats = {{QStringLiteral("u1"), QStringLiteral("mona"), QStringLiteral("admin"), 1, 2, 3000, 1500, 1, 1.5}};
  employees.topPerformers = employees.employeeStats;
  employees.revenueAnomaly = 500;
  EXPECT_EQ(EmployeePerformanceReportData::fromJson(OrderedJson::parse(employees.toJson().dump())), employees);

  OrderedJson noShiftTime = cash.toJson();
  // Taken from the open shift on purpose: there the value was null, so the refusal shows that a
  // null closing time is valid but a missing key is not.
  noShiftTime["shiftSummaries"][1].erase("closedAt");
  OrderedJson noStats = employees.toJson();
  noStats.erase("employeeStats");
  OrderedJson badProduct = inventory.toJson();
  // Text is not converted to a number, even when it holds only digits.
  badProduct["lowStockProducts"][0]["currentQuantity"] = "3";
  EXPECT_THROW((void)CashRegisterReportData::fromJson(noShiftTime), ReportFormatError);
  EXPECT_THROW((void)EmployeePerformanceReportData::fromJson(noStats), ReportFormatError);
  EXPECT_THROW((void)InventoryReportData::fromJson(badProduct), ReportFormatError);
}

TEST(ReportRecordsTest, RevenueSourcesAreAlwaysThreeLinesAndEnvelopesDifferByTheirMoment) {
  // A default record with no revenue still gives all three lines, so callers can index them
  // without checking for absent sources.
  const std::vector<RevenueSourceLine> lines = ProfitLossReportData{}.revenueSourceLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2].label, QStringLiteral("منها كافتيريا"));
  // The cafeteria line is a part of an amount already listed, so adding it to the total would
  // count it twice.
  EXPECT_FALSE(lines[2].includedInTotal);
  Report a;
  a.generatedAt = DateTime::local(2024, 5, 1, 10);
  Report b = a;
  // One microsecond is finer than the milliseconds used elsewhere in these tests, so equality must
  // compare the full stored precision.
  b.generatedAt = a.generatedAt.addMicroseconds(1);
  EXPECT_NE(a, b);
  EXPECT_EQ(reportTypeText(ReportType::cashRegister), QStringLiteral("ReportType.cashRegister"));
}

TEST(ReportRecordsTest, ThePeriodIsTheWholeLocalDaysOfBothDates) {
  // The times of day are ignored: 18:30 on the 10th falls back to midnight, and 01:00 on the 12th
  // moves on to the last millisecond of that day.
  const ReportPeriod p = reportPeriodOf(DateTime::local(2024, 5, 10, 18, 30), DateTime::local(2024, 5, 12, 1));
  EXPECT_EQ(p.start, DateTime::local(2024, 5, 10));
  EXPECT_EQ(p.end, DateTime::local(2024, 5, 12, 23, 59, 59, 999));
}

TEST(DatePresetTest, PresetsStartAtTheirDayAndEndAtTheGivenInstant) {
  struct Case {
    const char* name;
    DatePreset preset;
    DateTime now;
    DateTime start;
  };
  // Weeks begin on Sunday, so Tuesday 2 January goes back two days to 31 December. Thirty days
  // before 31 March is 1 March, with 15:42:10 kept.
  const std::vector<Case> cases = {
      {"today on a Sunday", DatePreset::today, DateTime::local(2024, 3, 10, 9, 5), DateTime::local(2024, 3, 10)},
      {"a week on a Sunday starts today", DatePreset::thisWeek, DateTime::local(2024, 3, 10, 9, 5),
       DateTime::local(2024, 3, 10)},
      {"a week on Tuesday 2 January reaches back a year", DatePreset::thisWeek, DateTime::local(2024, 1, 2, 8),
       DateTime::local(2023, 12, 31)},
      {"a month on its first day is today", DatePreset::thisMonth, DateTime::local(2024, 4, 1, 22),
       DateTime::local(2024, 4, 1)},
      {"30 days back keep the time of day", DatePreset::last30Days, DateTime::local(2024, 3, 31, 15, 42, 10),
       DateTime::local(2024, 3, 1, 15, 42, 10)},
  };
  for (const Case& c : cases) {
    // The extra 17 microseconds reveal whether a preset drops the time of day. Presets that start
    // at midnight must lose them, the 30-day one must carry them into its start, and the end keeps
    // them in each case.
    const auto range = datePresetRangeAt(c.preset, c.now.addMicroseconds(17));
    ASSERT_TRUE(range) << c.name;
    EXPECT_EQ(range->start, c.preset == DatePreset::last30Days ? c.start.addMicroseconds(17) : c.start) << c.name;
    EXPECT_EQ(range->end, c.now.addMicroseconds(17)) << c.name;
  }
  // A custom range has no dates of its own to compute, so callers must handle the empty result.
  EXPECT_EQ(datePresetRangeAt(DatePreset::custom, DateTime::local(2024, 3, 31)), std::nullopt);
  EXPECT_EQ(datePresetLabel(DatePreset::last30Days), QStringLiteral("آخر ٣٠ يوم"));
  EXPECT_EQ(datePresetText(DatePreset::thisMonth), QStringLiteral("DatePreset.thisMonth"));
}

TEST(DatePresetTest, ThirtyDaysAreElapsedTimeAcrossAClockChange) {
  // Must come before the first DateTime::local, since the wall-clock times below are meant in this
  // zone.
  const ScopedTimeZone cairo("Africa/Cairo");  // clocks went forward on 26 April 2024
  const DateTime now = DateTime::local(2024, 5, 10, 12);
  const DateRange range = *datePresetRangeAt(DatePreset::last30Days, now);
  EXPECT_EQ(now.microsecondsSinceEpoch() - range.start.microsecondsSinceEpoch(), int64_t{30} * 86400 * 1000000);
  // Noon on 10 May is 09:00 UTC at three hours ahead. Exactly 720 hours earlier it is 09:00 UTC on
  // 10 April, when the zone was two hours ahead, so the wall clock reads 11:00 and not 12:00.
  EXPECT_EQ(range.start, DateTime::local(2024, 4, 10, 11));
}

TEST(ReportScheduleServiceTest, NextRunIsTheFirstDueMomentStrictlyAfterNow) {
  struct Case {
    const char* name;
    ReportCadence cadence;
    DateTime now;
    DateTime expected;
  };
  // 9 March 2024 is a Saturday.
  const std::vector<Case> cases = {
      {"daily before 23:00", ReportCadence::daily, DateTime::local(2024, 3, 9, 22, 59),
       DateTime::local(2024, 3, 9, 23)},
      {"daily at 23:00 exactly", ReportCadence::daily, DateTime::local(2024, 3, 9, 23),
       DateTime::local(2024, 3, 10, 23)},
      {"weekly on a Saturday before", ReportCadence::weekly, DateTime::local(2024, 3, 9, 10),
       DateTime::local(2024, 3, 9, 23)},
      {"weekly on a Saturday after", ReportCadence::weekly, DateTime::local(2024, 3, 9, 23, 30),
       DateTime::local(2024, 3, 16, 23)},
      {"weekly on a Sunday", ReportCadence::weekly, DateTime::local(2024, 3, 10, 10), DateTime::local(2024, 3, 16, 23)},
      {"weekly on a Friday", ReportCadence::weekly, DateTime::local(2024, 3, 8, 10), DateTime::local(2024, 3, 9, 23)},
      {"monthly on the 1st before", ReportCadence::monthly, DateTime::local(2024, 3, 1, 8),
       DateTime::local(2024, 3, 1, 23)},
      {"monthly in mid-December", ReportCadence::monthly, DateTime::local(2024, 12, 15, 8),
       DateTime::local(2025, 1, 1, 23)},
  };
  const ReportScheduleService service;
  // No time is passed, so these cases also fix the default run time of 23:00. A run due exactly
  // now counts as past: daily at 23:00 sharp gives the next day, and a Saturday at 23:30 gives the
  // Saturday after, the 16th.
  for (const Case& c : cases) EXPECT_EQ(service.nextRun(c.cadence, c.now), c.expected) << c.name;
  // With a run time of 06:30, 07:00 is already too late for the same day, so the run moves to the
  // 10th.
  EXPECT_EQ(service.nextRun(ReportCadence::daily, DateTime::local(2024, 3, 9, 7), 6, 30),
            DateTime::local(2024, 3, 10, 6, 30));
}

}  // namespace
}  // namespace orvanta::testing
