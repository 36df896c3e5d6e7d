/*
 * Runs generateLoungeData with small row targets and reads the database back, by plain counts and
 * by the program's own readers. The fixture's database takes one run through sync; where a test
 * needs a second run to compare with, a new TempDataFolder gives it an empty database reached
 * through onWorker. The longest test recomputes the bill and settlement snapshot of each completed
 * session with SessionPlanner and expects the stored rows to match. Many checks ask for a count
 * above zero, so that the exact comparisons beside them cannot pass on data that lacks the case.
 */
#include "support/lounge_data_generator.h"

#include "core/database/ledgers/settlement_allocations.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/package_entries_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transactions_table.h"
#include "features/sessions/data/datasources/session_planner.h"
#include "features/sessions/data/datasources/session_reader.h"
#include "features/sessions/data/models/session_model_mapper.h"
#include "support/table_fixture.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

class LoungeDataGeneratorTest : public TableFixture {};

// Reads the first column of the first row. The result is dereferenced unchecked, so the statement
// must yield a row; a plain COUNT(*) does even when nothing matches.
int64_t countOf(AppDatabase& d, const std::string& sql) { return d.selectOne(sql)->at(0).toInt(); }

TEST_F(LoungeDataGeneratorTest, WritesTheMixAndTheSameFileForTheSameSeed) {
  LoungeDataOptions options;
  // A target rather than an exact count: the check below accepts 2700 to 3300 transactions.
  options.moneyRows = 3000;
  options.customers = 60;
  options.products = 40;
  options.days = 60;
  options.auditRows = 50;
  const LoungeDataSummary summary = sync([&](AppDatabase& d) { return generateLoungeData(d, options); });
  sync([&](AppDatabase& d) {
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM transactions"), summary.transactions);
    EXPECT_NEAR(static_cast<double>(summary.transactions), 3000.0, 300.0);
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM audit_logs"), 50);
    // One missing type means that a branch of the mix was never reached with these sizes; the
    // message names the type.
    for (const char* type : {"sale", "return", "session_settlement", "session_charge", "expense", "debt_collection",
                             "package_sale", "package_refund"}) {
      EXPECT_GT(countOf(d, std::string("SELECT COUNT(*) FROM transactions WHERE type = '") + type + "'"), 0) << type;
    }
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM transactions WHERE payment_method = 'mixed'"), 0);
    // Matches keys that end in ":t1", whatever stands before it.
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM transactions WHERE idempotency_key LIKE '%:t1'"), 0);
    // The pipe belongs to the pattern: the snapshot must follow other note text or at least the
    // separator.
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM transactions WHERE notes LIKE '%|settlement_allocations_v1=%'"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM cafeteria_orders WHERE session_id IS NULL"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM inventory_value_events"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM supplier_payments"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM package_entries"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM loyalty_entries"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM transaction_items WHERE total_cost_snapshot IS NOT NULL"), 0);
  });

  // The second run gets a folder of its own, so it starts from an empty database. The options are
  // the same object, seed included, and nothing between the two runs changes them.
  TempDataFolder otherFolder;
  auto other = otherFolder.openDatabase();
  const LoungeDataSummary again = onWorker(*other, [&](AppDatabase& d) { return generateLoungeData(d, options); });
  EXPECT_EQ(again.transactions, summary.transactions);
  EXPECT_EQ(again.transactionItems, summary.transactionItems);
  EXPECT_EQ(again.first, summary.first);
}

// The sessions are what ending them writes: the program's own bill of each session's stored tab
// and package uses, less its redeemed points, is its total and its one settlement's amount, and
// the program's snapshot of that bill, with the ids of the entries written, is the settlement's.
TEST_F(LoungeDataGeneratorTest, WritesEachSessionAsEndingItWrites) {
  LoungeDataOptions options;
  options.moneyRows = 6000;
  options.customers = 40;
  options.products = 30;
  options.days = 90;
  sync([&](AppDatabase& d) {
    generateLoungeData(d, options);
    const SessionReader reader(d);
    int64_t checked = 0, covered = 0, redeemed = 0, earned = 0, tabbed = 0;
    // rowid order follows insertion, which keeps a failure's trace in the order the sessions were
    // written.
    for (const SessionModel& row : d.sessions().list("WHERE status = 'completed' ORDER BY rowid")) {
      SCOPED_TRACE(row.id.toStdString());
      const std::vector<TransactionModel> settlements =
          d.transactions().list("WHERE session_id = ? AND type = 'session_settlement'", {row.id});
      // Has to be an ASSERT, as front() on an empty list is undefined. It leaves the lambda, so
      // the remaining sessions are not checked after it fails.
      ASSERT_EQ(settlements.size(), 1u);
      const TransactionModel& settlement = settlements.front();
      EXPECT_EQ(settlement.idempotencyKey, QStringLiteral("session-settlement:") + row.id);

      // Filled side by side from the same rows, so both keep the order in which the usages were
      // written. The ids are compared as a list further down, where order counts.
      std::vector<PlannedPackageUsage> takes;
      std::vector<QString> usageIds;
      for (const PackageEntryModel& use : d.packageEntries().list("WHERE session_id = ? AND kind = 'usage' ORDER BY rowid", {row.id})) {
        // Pairs the usage with its package row as it stands after generation. The lookup is
        // dereferenced at once, so the package named by the entry must exist.
        takes.push_back({*d.customerPackages().list("WHERE id = ?", {use.customerPackageId}).begin(), use.minutes, use.value});
        usageIds.push_back(use.id);
      }
      // Rebuilds the bill from the stored session, its billable orders, its charges and the
      // package minutes taken, instead of trusting the stored total that it is checked against.
      const SessionBill bill = SessionPlanner::bill(SessionModelMapper::toEntity(row), QString(), reader.billableOrders(row.id),
                                                    reader.sessionCharges(row.id), takes, row, 1400);
      // The bill's total is before redemption. With a bill of 5000 and 500 redeemed, the session's
      // total and the settlement's amount must both be 4500, and the settlement's discount 500.
      EXPECT_EQ(row.totalCost, bill.total - row.loyaltyDiscount);
      EXPECT_EQ(settlement.amount, row.totalCost);
      EXPECT_EQ(settlement.discount, row.loyaltyDiscount);

      // Takes the total before redemption and the redeemed amount separately. Entry ids are not
      // part of this call and are filled in below.
      SettlementAllocations expected = SessionPlanner::snapshot(reader.storedBill(row.id), bill.total, row.loyaltyDiscount,
                                                                bill.tax, 0, 0, std::nullopt);
      // Looks up by key and by transaction together, so an entry that has the right key but
      // belongs to another transaction counts as absent.
      const auto entryOf = [&](const QString& key) -> std::optional<QString> {
        const auto found = d.selectOne("SELECT id FROM loyalty_entries WHERE idempotency_key = ? AND transaction_id = ?",
                                       {key, settlement.id});
        return found ? std::optional<QString>(found->at(0).toText()) : std::nullopt;
      };
      // The ids are made during generation and cannot be computed here, so they are read back by
      // the keys the entries must carry. An entry that was not written leaves the field empty,
      // which has to agree with the notes too.
      expected.loyaltyEarnEntryId = entryOf(QStringLiteral("loyalty-earn:") + settlement.id);
      expected.loyaltyRedeemEntryId = entryOf(QStringLiteral("loyalty-redeem:session:") + row.id);
      expected.packageUsageEntryIds = usageIds;
      // Compares the parsed notes as a whole, so a wrong line, tax, discount or entry id fails
      // here.
      EXPECT_EQ(SettlementAllocations::fromNotes(settlement.notes), expected);
      EXPECT_EQ(settlement.tax, expected.tax());
      // A customer paying anything but on account earns a point a pound; only a customer redeems.
      const bool earns = row.customerId && settlement.paymentMethod != QLatin1String("on_account") && settlement.amount >= 1000;
      // Tested in both directions: an entry that should not be there fails as well as a missing
      // one. A customer's cash settlement of 999 must have none, one of 1000 must have one.
      EXPECT_EQ(expected.loyaltyEarnEntryId.has_value(), earns);
      EXPECT_EQ(expected.loyaltyRedeemEntryId.has_value(), row.loyaltyDiscount > 0);

      // The tallies show afterwards that the loop met sessions of each sort; without them an empty
      // list would pass.
      ++checked;
      covered += takes.empty() ? 0 : 1;
      redeemed += row.loyaltyDiscount > 0 ? 1 : 0;
      earned += earns ? 1 : 0;
      tabbed += expected.lines.empty() ? 0 : 1;
    }
    EXPECT_GT(checked, 500);
    EXPECT_GT(covered, 0);
    EXPECT_GT(redeemed, 0);
    EXPECT_GT(earned, 0);
    EXPECT_GT(tabbed, 0);
    // A package's minutes serve its own customer only.
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM package_entries e JOIN customer_packages p ON p.id = e.customer_package_id "
                         "JOIN sessions s ON s.id = e.session_id WHERE s.customer_id IS NOT p.customer_id"),
              0);
  });
}

TEST_F(LoungeDataGeneratorTest, SpreadsTheGivenSaleLinesOverTheSales) {
  LoungeDataOptions options;
  options.moneyRows = 1000;
  options.customers = 20;
  options.products = 10;
  options.days = 10;
  // Asks for 5000 lines where the target is 1000 money rows, so sales have to carry several lines
  // apiece.
  options.saleLines = 5000;
  sync([&](AppDatabase& d) {
    generateLoungeData(d, options);
    // The join limits the count to lines of sales; lines of other transaction types do not enter
    // it.
    const int64_t counterLines = countOf(
        d, "SELECT COUNT(*) FROM transaction_items i JOIN transactions t ON t.id = i.transaction_id WHERE t.type = 'sale'");
    EXPECT_EQ(counterLines, 5000);
  });
}

TEST_F(LoungeDataGeneratorTest, SeededPurchaseInvoicesComeAfterAnUnchangedLounge) {
  LoungeDataOptions options;
  options.moneyRows = 1000;
  options.customers = 20;
  options.products = 10;
  options.days = 10;
  const LoungeDataSummary plain = sync([&](AppDatabase& d) { return generateLoungeData(d, options); });
  TempDataFolder otherFolder;
  auto other = otherFolder.openDatabase();
  // Set after the plain run, so the two invoice options are the sole difference between the two
  // runs.
  options.purchaseInvoices = 300;
  options.purchaseInvoiceLines = 1400;
  const LoungeDataSummary seeded = onWorker(*other, [&](AppDatabase& d) { return generateLoungeData(d, options); });
  // Equal figures show that adding invoices leaves the rest of the generated data as it was.
  // Invoice rows drawn in the middle of the run could shift what comes after them.
  EXPECT_EQ(seeded.transactions, plain.transactions);
  EXPECT_EQ(seeded.transactionItems, plain.transactionItems);
  EXPECT_EQ(seeded.purchaseReceipts, plain.purchaseReceipts);
  EXPECT_EQ(seeded.last, plain.last);
  EXPECT_EQ(seeded.purchaseInvoices, 300);
  EXPECT_EQ(seeded.purchaseInvoiceLines, 1400);
  onWorker(*other, [&](AppDatabase& d) {
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM purchase_invoices WHERE idempotency_key LIKE 'seeded-invoice:%'"), 300);
    // Counted without a key filter: the seeded lines must be the whole table.
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM purchase_invoice_lines"), 1400);
    // Each status as its lines say: received in full, partly, or not at all.
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM purchase_invoices i WHERE i.status = 'received' AND EXISTS (SELECT 1 FROM "
                         "purchase_invoice_lines l WHERE l.invoice_id = i.id AND l.received_qty < l.ordered_qty)"),
              0);
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM purchase_invoices i WHERE i.status IN ('open', 'cancelled') AND EXISTS "
                         "(SELECT 1 FROM purchase_invoice_lines l WHERE l.invoice_id = i.id AND l.received_qty > 0)"),
              0);
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM purchase_invoices i WHERE i.status = 'partially_received' AND NOT EXISTS "
                         "(SELECT 1 FROM purchase_invoice_lines l WHERE l.invoice_id = i.id AND l.received_qty > 0 AND "
                         "l.received_qty < l.ordered_qty)"),
              0);
    // Without partly received invoices the check above would hold for lack of rows. For it to hold
    // with them, such an invoice needs a line like 4 received of 10 ordered; one full line beside
    // one untouched line is not enough.
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM purchase_invoices WHERE status = 'partially_received'"), 0);
  });
}

}  // namespace
}  // namespace orvanta::testing
