#include "support/lounge_data_generator.h"

#include "support/table_fixture.h"

#include <gtest/gtest.h>

namespace orvanta::testing {
namespace {

class LoungeDataGeneratorTest : public TableFixture {};

int64_t countOf(AppDatabase& d, const std::string& sql) { return d.selectOne(sql)->at(0).toInt(); }

TEST_F(LoungeDataGeneratorTest, WritesTheMixAndTheSameFileForTheSameSeed) {
  LoungeDataOptions options;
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
    for (const char* type : {"sale", "return", "session_settlement", "session_charge", "expense", "debt_collection",
                             "package_sale", "package_refund"}) {
      EXPECT_GT(countOf(d, std::string("SELECT COUNT(*) FROM transactions WHERE type = '") + type + "'"), 0) << type;
    }
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM transactions WHERE payment_method = 'mixed'"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM transactions WHERE idempotency_key LIKE '%:t1'"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM transactions WHERE notes LIKE '%|settlement_allocations_v1=%'"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM cafeteria_orders WHERE session_id IS NULL"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM inventory_value_events"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM supplier_payments"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM package_entries"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM loyalty_entries"), 0);
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM transaction_items WHERE total_cost_snapshot IS NOT NULL"), 0);
  });

  TempDataFolder otherFolder;
  auto other = otherFolder.openDatabase();
  const LoungeDataSummary again = onWorker(*other, [&](AppDatabase& d) { return generateLoungeData(d, options); });
  EXPECT_EQ(again.transactions, summary.transactions);
  EXPECT_EQ(again.transactionItems, summary.transactionItems);
  EXPECT_EQ(again.first, summary.first);
}

TEST_F(LoungeDataGeneratorTest, SpreadsTheGivenSaleLinesOverTheSales) {
  LoungeDataOptions options;
  options.moneyRows = 1000;
  options.customers = 20;
  options.products = 10;
  options.days = 10;
  options.saleLines = 5000;
  sync([&](AppDatabase& d) {
    generateLoungeData(d, options);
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
  options.purchaseInvoices = 300;
  options.purchaseInvoiceLines = 1400;
  const LoungeDataSummary seeded = onWorker(*other, [&](AppDatabase& d) { return generateLoungeData(d, options); });
  EXPECT_EQ(seeded.transactions, plain.transactions);
  EXPECT_EQ(seeded.transactionItems, plain.transactionItems);
  EXPECT_EQ(seeded.purchaseReceipts, plain.purchaseReceipts);
  EXPECT_EQ(seeded.last, plain.last);
  EXPECT_EQ(seeded.purchaseInvoices, 300);
  EXPECT_EQ(seeded.purchaseInvoiceLines, 1400);
  onWorker(*other, [&](AppDatabase& d) {
    EXPECT_EQ(countOf(d, "SELECT COUNT(*) FROM purchase_invoices WHERE idempotency_key LIKE 'seeded-invoice:%'"), 300);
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
    EXPECT_GT(countOf(d, "SELECT COUNT(*) FROM purchase_invoices WHERE status = 'partially_received'"), 0);
  });
}

}  // namespace
}  // namespace orvanta::testing
