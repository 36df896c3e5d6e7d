#include "core/database/ledgers/itemless_return_cost.h"
#include "core/database/ledgers/money_event_projection.h"
#include "core/database/ledgers/product_consumption_queries.h"
#include "core/database/ledgers/revenue_ledger.h"
#include "core/database/money_semantics.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/database/instant_range.h"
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

// The ledger's sums, taken in SQL over groups of rows, against the row-by-row fold of the money
// semantics over the loaded rows and consumption lines of the same windows.
TEST_F(LedgerTotalsTest, RevenueLedgerSumsEqualTheRowByRowFoldOfTheLoadedRows) {
  const std::vector<std::pair<DateTime, DateTime>> windows = {
      {DateTime::local(2024, 2, 1), DateTime::local(2024, 2, 29, 23, 59, 59, 999)},
      {DateTime::local(2023, 12, 1), DateTime::local(2024, 6, 1)},
      {DateTime::local(2025, 1, 1), DateTime::local(2025, 1, 2)},
  };
  sync([&](AppDatabase& d) {
    for (const auto& [start, end] : windows) {
      const LedgerSummary summed = RevenueLedger(d).between(start, end);
      LedgerSummary folded;
      const SqlCondition created = instantBetween("created_at", start, end);
      std::vector<TransactionModel> itemless;
      for (const TransactionModel& t : d.transactions().list("WHERE is_deleted = 0 AND " + created.sql, created.args)) {
        const int64_t net = MoneySemantics::netOfTax(t.amount, t.tax);
        if (t.type == TransactionType::sale) {
          folded.counterRevenue += net;
          ++folded.saleCount;
          folded.saleCountByPaymentMethod[t.paymentMethod] += 1;
        } else if (t.type == TransactionType::returnType) {
          (MoneySemantics::isSettlementCorrection(t.type, t.idempotencyKey) ? folded.sessionCorrections : folded.returns) +=
              std::abs(net);
          if (d.transactionItems().list("WHERE transaction_id = ?", {t.id}).empty()) itemless.push_back(t);
        } else if (MoneySemantics::isOperatingExpense(t.type, t.notes)) {
          folded.operatingExpenses += std::abs(t.amount);
          const QString category = t.notes.value_or(QString()).trimmed();
          folded.expensesByCategory[category.isEmpty() ? QStringLiteral("مصروفات عامة") : category] += std::abs(t.amount);
        }
      }
      for (const SessionModel& s : RevenueLedger(d).recognizedSessions(start, end)) {
        folded.sessionRevenue += s.totalCost - RevenueLedger(d).settlementTaxBySession({s.id}).value(s.id);
      }
      std::optional<int64_t> cost = 0, returned = 0;
      int64_t unknown = 0;
      for (const ProductConsumptionLine& line : ProductConsumptionQueries(d).linesBetween(start, end)) {
        std::optional<int64_t>& target = line.source == ProductConsumptionSource::counterReturn ? returned : cost;
        if (!line.cost()) {
          ++unknown;
          target.reset();
        } else if (target) {
          *target += line.source == ProductConsumptionSource::counterReturn ? std::abs(*line.cost()) : *line.cost();
        }
      }
      const auto itemlessCosts = itemlessReturnCosts(d, itemless);
      for (const TransactionModel& t : itemless) {
        if (!itemlessCosts.value(t.id)) returned.reset();
      }
      const std::string window = start.toStorageText().toStdString();
      EXPECT_EQ(summed.counterRevenue, folded.counterRevenue) << window;
      EXPECT_EQ(summed.saleCount, folded.saleCount) << window;
      EXPECT_EQ(summed.saleCountByPaymentMethod, folded.saleCountByPaymentMethod) << window;
      EXPECT_EQ(summed.returns, folded.returns) << window;
      EXPECT_EQ(summed.sessionCorrections, folded.sessionCorrections) << window;
      EXPECT_EQ(summed.operatingExpenses, folded.operatingExpenses) << window;
      EXPECT_EQ(summed.expensesByCategory, folded.expensesByCategory) << window;
      EXPECT_EQ(summed.sessionRevenue, folded.sessionRevenue) << window;
      EXPECT_EQ(summed.costOfGoods, cost) << window;
      EXPECT_EQ(summed.returnedCost, returned) << window;
      EXPECT_EQ(summed.unknownCostLineCount(), unknown) << window;
      if (start.fields().year == 2023) {
        EXPECT_GT(folded.sessionCorrections, 0);
        EXPECT_GT(folded.returns, 0);
        EXPECT_GT(summed.consumptionByProduct.size(), 10u);
      }
    }
  });
}

}  // namespace
}  // namespace orvanta::testing
