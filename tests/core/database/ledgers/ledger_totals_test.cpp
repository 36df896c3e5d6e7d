#include "core/database/ledgers/money_event_projection.h"
#include "core/error/exceptions.h"
#include "support/lounge_data_generator.h"

#include "support/table_fixture.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

// The totals read straight from the rows against the totals of the built events, on a seeded
// file with every kind of money row.
class LedgerTotalsTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    LoungeDataOptions options;
    options.moneyRows = 4000;
    options.customers = 60;
    options.products = 40;
    options.days = 90;
    options.start = DateTime::local(2024, 1, 1, 10);
    sync([&](AppDatabase& d) { generateLoungeData(d, options); });
  }
};

TEST_F(LedgerTotalsTest, ProjectionTotalsEqualTheTotalsOfTheLoadedEvents) {
  const std::vector<std::pair<DateTime, DateTime>> windows = {
      {DateTime::local(2024, 2, 1), DateTime::local(2024, 2, 29, 23, 59, 59, 999)},
      {DateTime::local(2024, 1, 15, 12), DateTime::local(2024, 1, 15, 18)},
      {DateTime::local(2023, 12, 1), DateTime::local(2024, 6, 1)},
      {DateTime::local(2025, 1, 1), DateTime::local(2025, 1, 2)},
  };
  sync([&](AppDatabase& d) {
    const MoneyEventProjection projection(d);
    for (const auto& [start, end] : windows) {
      const MoneyEventTotals loaded = projection.load(start, end).totals();
      EXPECT_EQ(projection.totals(start, end), loaded) << start.toStorageText().toStdString();
    }
    const MoneyEventTotals february =
        projection.totals(DateTime::local(2024, 2, 1), DateTime::local(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_NE(february.revenue, 0);
    EXPECT_NE(february.drawerDelta, 0);
    EXPECT_GT(february.debtCreated, 0);
    EXPECT_GT(february.tenderByMethod.size(), 2u);

    MoneyEventFilters byMethod;
    byMethod.method = QStringLiteral("cash");
    EXPECT_EQ(projection.totals(windows[0].first, windows[0].second, byMethod),
              projection.load(windows[0].first, windows[0].second, byMethod).totals());
    EXPECT_THROW((void)projection.totals(windows[0].second, windows[0].first), ValidationException);
  });
}

}  // namespace
}  // namespace orvanta::testing
