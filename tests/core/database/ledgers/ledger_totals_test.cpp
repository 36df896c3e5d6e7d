/*
 * Computes the same figures in two ways and requires them to agree. For money events, the totals()
 * of MoneyEventProjection must match the totals of the events built by load(); for revenue, the
 * sums of RevenueLedger must match a fold written out in the test. Both comparisons run on a
 * generated file and are backed by checks that some figures are not zero, as two empty results
 * would agree as well. The last test covers ledger::idSet(), which turns ids into the JSON text
 * that json_each reads in SQL.
 */
#include "core/database/ledgers/itemless_return_cost.h"
#include "core/database/ledgers/ledger_support.h"
#include "core/database/ledgers/money_event_projection.h"
#include "core/database/ledgers/product_consumption_queries.h"
#include "core/database/ledgers/revenue_ledger.h"
#include "core/database/money_semantics.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/transaction_kinds.h"
#include "core/database/instant_range.h"
#include "core/error/exceptions.h"
#include "core/utils/ordered_json.h"
#include "support/lounge_data_generator.h"

#include "support/table_fixture.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

namespace orvanta::testing {
namespace {

// The totals read straight from the rows against the totals of the built events, on a seeded
// file with every kind of money row.
class LedgerTotalsTest : public TableFixture {
 protected:
  void SetUp() override {
    TableFixture::SetUp();
    // Ninety days from 1 January 2024 reach to the end of March, which is what the windows in the
    // tests are cut from.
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
  // A leap-year February, six hours of one day, a span around all the generated days, and a time
  // after them that holds no rows. The end belongs to the window, hence 23:59:59.999.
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
      const MoneyEventTotals summed = projection.totals(start, end);
      EXPECT_EQ(summed, loaded) << start.toStorageText().toStdString();
      // Both list the methods in the order in which the page first meets them.
      EXPECT_EQ(summed.tenderByMethod.entries(), loaded.tenderByMethod.entries()) << start.toStorageText().toStdString();
    }
    // Guards the comparison above: February must really hold revenue, drawer movements, new debt
    // and at least three methods.
    const MoneyEventTotals february =
        projection.totals(DateTime::local(2024, 2, 1), DateTime::local(2024, 2, 29, 23, 59, 59, 999));
    EXPECT_NE(february.revenue, 0);
    EXPECT_NE(february.drawerDelta, 0);
    EXPECT_GT(february.debtCreated, 0);
    EXPECT_GT(february.tenderByMethod.size(), 2u);

    // The filter has to select the same rows on both paths, in SQL and in the loaded listing.
    MoneyEventFilters byMethod;
    byMethod.method = QStringLiteral("cash");
    EXPECT_EQ(projection.totals(windows[0].first, windows[0].second, byMethod),
              projection.load(windows[0].first, windows[0].second, byMethod).totals());
    // A window whose end comes before its start is refused, not treated as empty.
    EXPECT_THROW((void)projection.totals(windows[0].second, windows[0].first), ValidationException);
  });
}

// The totals order the methods by the rows' instants to the microsecond, whatever offset a row
// was written under, and by id between rows of the same instant: rows a millisecond cannot tell
// apart keep the listing's order.
TEST_F(LedgerTotalsTest, MethodsMetWithinOneMillisecondKeepTheListingsOrder) {
  sync([&](AppDatabase& d) {
    const QString employee = d.selectOne("SELECT id FROM users LIMIT 1")->at(0).toText();
    // In UTC the eWallet row is at 12:00:00.000200, between the cash and card rows of that second.
    // Sorting by the stored text would put its 14:00 first, and sorting by milliseconds would
    // leave the three to their ids, with cash first. Row 5 is inserted before row 4, so the order
    // of insertion cannot pass for the order of ids.
    const std::vector<std::tuple<const char*, const char*, const char*>> rows = {
        {"00000000-0000-4000-8000-000000000001", "cash", "2025-03-01T12:00:00.000100 +00:00"},
        {"00000000-0000-4000-8000-000000000002", "card", "2025-03-01T12:00:00.000400 +00:00"},
        {"00000000-0000-4000-8000-000000000003", "eWallet", "2025-03-01T14:00:00.000200 +02:00"},
        {"00000000-0000-4000-8000-000000000005", "card", "2025-03-01T11:00:00.000000 +00:00"},
        {"00000000-0000-4000-8000-000000000004", "cash", "2025-03-01T11:00:00.000000 +00:00"},
    };
    for (const auto& [id, method, at] : rows) {
      // Plain SQL stores the timestamps exactly as written, with their microseconds and offsets.
      d.execute("INSERT INTO transactions (id, type, amount, payment_method, employee_id, created_at, updated_at) "
                "VALUES (?, 'sale', 1000, ?, ?, ?, ?)",
                {QString::fromLatin1(id), QString::fromLatin1(method), employee, QString::fromLatin1(at),
                 QString::fromLatin1(at)});
    }
    const MoneyEventProjection projection(d);
    const DateTime start = DateTime::fromStorageText(u"2025-03-01T00:00:00.000000 +00:00");
    const DateTime end = DateTime::fromStorageText(u"2025-03-01T23:59:59.999000 +00:00");
    const MoneyEventTotals summed = projection.totals(start, end);
    // The newest row is met first: card at .000400, eWallet at .000200, cash at .000100. The two
    // rows from 11:00 then add 1000 each to methods already listed, without moving them.
    const std::vector<std::pair<QString, int64_t>> expected = {
        {QStringLiteral("card"), 2000}, {QStringLiteral("eWallet"), 1000}, {QStringLiteral("cash"), 2000}};
    EXPECT_EQ(summed.tenderByMethod.entries(), expected);
    EXPECT_EQ(summed.tenderByMethod.entries(), projection.load(start, end).totals().tenderByMethod.entries());

    // Between rows of one instant the smaller id is met first.
    const DateTime eleven = DateTime::fromStorageText(u"2025-03-01T11:00:00.000000 +00:00");
    const std::vector<std::pair<QString, int64_t>> tied = {{QStringLiteral("cash"), 1000}, {QStringLiteral("card"), 1000}};
    // Start and end are the same instant and both rows are still found, so both ends are
    // inclusive.
    EXPECT_EQ(projection.totals(eleven, eleven).tenderByMethod.entries(), tied);
    EXPECT_EQ(projection.load(eleven, eleven).totals().tenderByMethod.entries(), tied);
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
      // Filled below one row at a time, with the same meaning for each field as in the ledger's
      // own summary.
      LedgerSummary folded;
      const SqlCondition created = instantBetween("created_at", start, end);
      std::vector<TransactionModel> itemless;
      for (const TransactionModel& t : d.transactions().list("WHERE is_deleted = 0 AND " + created.sql, created.args)) {
        // Sales and returns are folded without their tax; operating expenses further down use the
        // full amount.
        const int64_t net = MoneySemantics::netOfTax(t.amount, t.tax);
        if (t.type == TransactionType::sale) {
          folded.counterRevenue += net;
          ++folded.saleCount;
          folded.saleCountByPaymentMethod[t.paymentMethod] += 1;
        } else if (t.type == TransactionType::returnType) {
          (MoneySemantics::isSettlementCorrection(t.type, t.idempotencyKey) ? folded.sessionCorrections : folded.returns) +=
              std::abs(net);
          // Kept for later, because a return without lines can leave the returned cost unknown
          // although no consumption line says so. Settlement corrections pass through here too.
          if (d.transactionItems().list("WHERE transaction_id = ?", {t.id}).empty()) itemless.push_back(t);
        } else if (MoneySemantics::isOperatingExpense(t.type, t.notes)) {
          folded.operatingExpenses += std::abs(t.amount);
          // Notes that are missing or hold only spaces fall under the general category, so such
          // rows still appear in the breakdown.
          const QString category = t.notes.value_or(QString()).trimmed();
          folded.expensesByCategory[category.isEmpty() ? QStringLiteral("مصروفات عامة") : category] += std::abs(t.amount);
        }
      }
      // The ledger names the recognized sessions and the fold adds up each one's cost less its
      // settlement tax. A session without settlement tax has nothing deducted.
      for (const SessionModel& s : RevenueLedger(d).recognizedSessions(start, end)) {
        folded.sessionRevenue += s.totalCost - RevenueLedger(d).settlementTaxBySession({s.id}).value(s.id);
      }
      // Both start as a known zero. The first unknown line empties its side for good, since later
      // lines are added only while a value is present: costs of 900, unknown and 600 end as no
      // value with one unknown line, not as 1500.
      std::optional<int64_t> cost = 0, returned = 0;
      int64_t unknown = 0;
      for (const ProductConsumptionLine& line : ProductConsumptionQueries(d).linesBetween(start, end)) {
        // Counter returns go to the returned cost and all other consumption to the cost of goods,
        // so an unknown line on one side leaves the other known.
        std::optional<int64_t>& target = line.source == ProductConsumptionSource::counterReturn ? returned : cost;
        if (!line.cost()) {
          // Counts on even after the cost has been emptied, so the number covers each unknown line
          // of both sides.
          ++unknown;
          target.reset();
        } else if (target) {
          *target += line.source == ProductConsumptionSource::counterReturn ? std::abs(*line.cost()) : *line.cost();
        }
      }
      const auto itemlessCosts = itemlessReturnCosts(d, itemless);
      for (const TransactionModel& t : itemless) {
        // An established cost adds nothing to the sum; only a missing one matters, and it is not
        // counted as an unknown line.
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
      // Only the window from December 2023 spans the whole file, so only there must corrections,
      // returns and more than ten consumed products turn up. The 2025 window is rightly all zeros.
      if (start.fields().year == 2023) {
        EXPECT_GT(folded.sessionCorrections, 0);
        EXPECT_GT(folded.returns, 0);
        EXPECT_GT(summed.consumptionByProduct.size(), 10u);
      }
    }
  });
}

// An id set reads back through json_each as the same ids in the same order, whatever they hold,
// and is the text a JSON serializer writes for the same array.
class IdSetTest : public TableFixture {};

TEST_F(IdSetTest, ReadsBackAsTheSameIdsAndTheSerializersText) {
  // Besides an empty list, these hold the characters that JSON has to escape, control characters,
  // Arabic text and an emoji, which takes two UTF-16 units in a QString.
  const std::vector<std::vector<QString>> cases = {
      {},
      {QString()},
      {QStringLiteral("5f0c2a1e-8d4b-4c6e-9a1f-2b3c4d5e6f70"), QStringLiteral("a")},
      {QStringLiteral("quote\"back\\slash"), QStringLiteral("tab\tnew\nline\r\b\f"),
       QString(QChar(0x01)) + QChar(0x1F) + QChar(0x7F), QStringLiteral("عميل ١٢٣"), QStringLiteral("😀")},
  };
  for (const std::vector<QString>& ids : cases) {
    const SqlValue set = ledger::idSet(ids);
    OrderedJson array = OrderedJson::array();
    for (const QString& id : ids) array.push_back(id.toStdString());
    // dump() writes non-ASCII text as plain UTF-8 by default, so the set must escape no more and
    // no less than that.
    EXPECT_EQ(set.toText().toStdString(), array.dump());
    std::vector<QString> back;
    sync([&](AppDatabase& d) {
      // For an array, the key in json_each is the element's index, so sorting by it restores the
      // order of the list.
      for (const SqlRow& row : d.select("SELECT value FROM json_each(?) ORDER BY key", {set})) back.push_back(row.at(0).toText());
    });
    EXPECT_EQ(back, ids);
  }
}

}  // namespace
}  // namespace orvanta::testing
