/*
 * Pins down the sales, customer, stock and purchasing tables from three sides: the exact CREATE
 * TABLE text, what the database does with good and bad rows, and what the column checks report
 * before any SQL runs. The write tests build small functions that insert one row, list them with
 * the outcome each must have, and hand the list to expectOutcomes, which runs them in turn through
 * outcomeOf. Row ids are reused from case to case, so these lists hold only while one case's rows
 * are gone before the next begins. Rows that several cases refer to are inserted directly, ahead
 * of the list. The schema test and the validation test at the end use no database fixture.
 */
#include "core/database/app_database.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/customer_memberships_table.h"
#include "core/database/tables/customer_merges_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/inventory_value_events_table.h"
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/tables/package_definitions_table.h"
#include "core/database/tables/package_entries_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/purchase_invoice_lines_table.h"
#include "core/database/tables/purchase_invoices_table.h"
#include "core/database/tables/purchase_receipt_lines_table.h"
#include "core/database/tables/purchase_receipts_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/supplier_payments_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transaction_tenders_table.h"
#include "core/database/tables/transactions_table.h"

#include "support/sales_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvanta {
namespace {

using testing::Outcome;
using testing::outcomeOf;
using testing::rolledBack;
using testing::testId;

// Adds nothing to the fixture; it gives the TEST_F cases their suite name. The row builders in the
// tests are lambdas that capture no this, so the shared ids and the transaction() helper they use
// must be reachable without a fixture object. Turning one of those into an ordinary instance
// member would stop the builders from compiling.
class SalesTables : public testing::SalesFixture {};

// One write and how it must end.
struct WriteCase {
  // Printed with a failed expectation. The cases share one assertion inside a loop, so this label
  // is what tells them apart in the test output.
  const char* name;
  // Receives the database as an argument instead of capturing it, so a case can be built before,
  // or away from, the database it runs on. std::function lets one list hold both the lambdas
  // returned by the row builders and those written in place.
  std::function<void(AppDatabase&)> write;
  // Tells the layers of refusal apart: BeforeSql means the checks on the record stopped the write,
  // while CheckFailed, UniqueFailed and ForeignKeyFailed mean the statement reached the database
  // and a constraint refused it. A rule that moves from one layer to the other fails its case even
  // though the row is still refused.
  Outcome expected;
};

// Runs the cases in list order. EXPECT_EQ does not end the test, so one wrong outcome still lets
// the remaining cases run and report. Many lists expect Stored several times for the same primary
// key, which can hold only if outcomeOf leaves none of a case's rows behind. A write that has to
// last for later cases must therefore be made outside this function.
void expectOutcomes(AppDatabase& d, const std::vector<WriteCase>& cases) {
  for (const WriteCase& c : cases) EXPECT_EQ(outcomeOf(d, [&] { c.write(d); }), c.expected) << c.name;
}

// Compares whole texts, so column order, spacing, quoting and the order of the table checks all
// count. Checks attached to a column mostly quote its name, while those at the end of the table do
// not, and both styles must be kept as written. Because the statements say IF NOT EXISTS, running
// a changed text against a database that already has the table does not alter that table; a change
// accepted here still needs its own step for existing data.
TEST(SalesSchema, CreateTextsAreExact) {
  // Neighbouring string pieces are joined by the compiler into one text, so the space at the end
  // of a piece is part of the expected SQL, and losing it at a line break makes the comparison
  // fail. The delete actions carry rules too: tenders and sale lines go with their transaction and
  // order lines with their order (CASCADE), while a product named by a sale line, an order line or
  // a stock movement cannot be deleted (RESTRICT).
  testing::expectCreateTexts({
      {Transactions::definition(),
       "CREATE TABLE IF NOT EXISTS \"transactions\" (\"id\" TEXT NOT NULL, "
       "\"type\" TEXT NOT NULL CHECK(\"type\" IN ('sale', 'return', 'expense', 'session_charge', "
       "'session_settlement', 'debt_collection', 'package_sale', 'package_refund')), "
       "\"amount\" INTEGER NOT NULL, \"discount\" INTEGER NOT NULL DEFAULT 0, "
       "\"tax\" INTEGER NOT NULL DEFAULT 0, "
       "\"payment_method\" TEXT NOT NULL CHECK(\"payment_method\" IN ('cash', 'card', 'eWallet', 'mixed', "
       "'session_tab', 'on_account')), \"idempotency_key\" TEXT NULL, "
       "\"session_id\" TEXT NULL REFERENCES sessions (id) ON DELETE SET NULL, "
       "\"shift_id\" TEXT NULL REFERENCES shifts (id) ON DELETE SET NULL, "
       "\"original_sale_id\" TEXT NULL REFERENCES transactions (id) ON DELETE SET NULL, "
       "\"customer_id\" TEXT NULL REFERENCES customers (id) ON DELETE SET NULL, \"due_at\" TEXT NULL, "
       "\"employee_id\" TEXT NOT NULL REFERENCES users (id) ON DELETE RESTRICT, \"notes\" TEXT NULL, "
       "\"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, "
       "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"), "
       "CHECK (payment_method != 'on_account' OR customer_id IS NOT NULL), "
       "CHECK (type != 'debt_collection' OR (customer_id IS NOT NULL AND payment_method IN ('cash', 'card', "
       "'eWallet'))), "
       "CHECK (type != 'package_sale' OR (customer_id IS NOT NULL AND payment_method IN ('cash', 'card', "
       "'eWallet', 'mixed'))));"},
      {TransactionTenders::definition(),
       "CREATE TABLE IF NOT EXISTS \"transaction_tenders\" (\"id\" TEXT NOT NULL, "
       "\"transaction_id\" TEXT NOT NULL REFERENCES transactions (id) ON DELETE CASCADE, "
       "\"ordinal\" INTEGER NOT NULL, \"method\" TEXT NOT NULL CHECK(\"method\" IN ('cash', 'card', "
       "'eWallet')), \"amount\" INTEGER NOT NULL CHECK(\"amount\" > 0), \"received\" INTEGER NULL, "
       "\"change\" INTEGER NULL, \"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, "
       "\"synced_at\" TEXT NULL, \"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, "
       "1)), PRIMARY KEY (\"id\"), UNIQUE (\"transaction_id\", \"ordinal\"), "
       "CHECK (method = 'cash' OR (received IS NULL AND change IS NULL)), "
       "CHECK ((received IS NULL) = (change IS NULL)), "
       "CHECK (received IS NULL OR change = received - amount), CHECK (change IS NULL OR change >= 0));"},
      {TransactionItems::definition(),
       "CREATE TABLE IF NOT EXISTS \"transaction_items\" (\"id\" TEXT NOT NULL, "
       "\"transaction_id\" TEXT NOT NULL REFERENCES transactions (id) ON DELETE CASCADE, "
       "\"product_id\" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, "
       "\"product_name\" TEXT NOT NULL, \"quantity\" INTEGER NOT NULL, \"unit_price\" INTEGER NOT NULL, "
       "\"total\" INTEGER NOT NULL, \"discount\" INTEGER NOT NULL DEFAULT 0, "
       "\"tax\" INTEGER NOT NULL DEFAULT 0, \"original_item_id\" TEXT NULL, "
       "\"total_cost_snapshot\" INTEGER NULL, \"cost_basis\" TEXT NULL, \"created_at\" TEXT NOT NULL, "
       "\"synced_at\" TEXT NULL, PRIMARY KEY (\"id\"));"},
      {CafeteriaOrders::definition(),
       "CREATE TABLE IF NOT EXISTS \"cafeteria_orders\" (\"id\" TEXT NOT NULL, "
       "\"session_id\" TEXT NULL REFERENCES sessions (id) ON DELETE SET NULL, \"customer_name\" TEXT NULL, "
       "\"total\" INTEGER NOT NULL, \"status\" TEXT NOT NULL, "
       "\"employee_id\" TEXT NOT NULL REFERENCES users (id) ON DELETE RESTRICT, \"completed_at\" TEXT NULL, "
       "\"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, "
       "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"));"},
      {CafeteriaOrderItems::definition(),
       "CREATE TABLE IF NOT EXISTS \"cafeteria_order_items\" (\"id\" TEXT NOT NULL, "
       "\"order_id\" TEXT NOT NULL REFERENCES cafeteria_orders (id) ON DELETE CASCADE, "
       "\"product_id\" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, "
       "\"product_name\" TEXT NOT NULL, \"quantity\" INTEGER NOT NULL, \"unit_price\" INTEGER NOT NULL, "
       "\"total\" INTEGER NOT NULL, \"total_cost_snapshot\" INTEGER NULL, \"cost_basis\" TEXT NULL, "
       "\"created_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, PRIMARY KEY (\"id\"));"},
      {Shifts::definition(),
       "CREATE TABLE IF NOT EXISTS \"shifts\" (\"id\" TEXT NOT NULL, "
       "\"employee_id\" TEXT NOT NULL REFERENCES users (id) ON DELETE RESTRICT, "
       "\"opening_balance\" INTEGER NOT NULL, \"closing_balance\" INTEGER NULL, "
       "\"actual_balance\" INTEGER NULL, \"difference\" INTEGER NULL, \"notes\" TEXT NULL, "
       "\"opened_at\" TEXT NOT NULL, \"closed_at\" TEXT NULL, \"created_at\" TEXT NOT NULL, "
       "\"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, "
       "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"));"},
      {Customers::definition(),
       "CREATE TABLE IF NOT EXISTS \"customers\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
       "\"phone\" TEXT NULL, \"email\" TEXT NULL, \"birth_date\" TEXT NULL, "
       "\"total_visits\" INTEGER NOT NULL DEFAULT 0, \"total_play_seconds\" INTEGER NOT NULL DEFAULT 0, "
       "\"total_spent\" INTEGER NOT NULL DEFAULT 0, \"loyalty_points\" INTEGER NOT NULL DEFAULT 0, "
       "\"free_minutes_balance\" INTEGER NOT NULL DEFAULT 0, \"tier\" TEXT NOT NULL DEFAULT 'regular', "
       "\"vip_discount_percent\" REAL NOT NULL DEFAULT 0.0, "
       "\"credit_enabled\" INTEGER NOT NULL DEFAULT 0 CHECK (\"credit_enabled\" IN (0, 1)), "
       "\"credit_limit\" INTEGER NOT NULL DEFAULT 0 CHECK(\"credit_limit\" >= 0), "
       "\"credit_terms_days\" INTEGER NULL CHECK(\"credit_terms_days\" BETWEEN 1 AND 365 OR \"credit_terms_days\" IS NULL), "
       "\"last_visit_at\" TEXT NULL, \"notes\" TEXT NULL, \"created_at\" TEXT NOT NULL, "
       "\"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, "
       "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), "
       "\"merged_into_id\" TEXT NULL REFERENCES customers (id), \"merged_at\" TEXT NULL, "
       "PRIMARY KEY (\"id\"));"},
      {CustomerMemberships::definition(),
       "CREATE TABLE IF NOT EXISTS \"customer_memberships\" (\"id\" TEXT NOT NULL, "
       "\"customer_id\" TEXT NOT NULL REFERENCES customers (id) ON DELETE RESTRICT, "
       "\"discount_percent\" INTEGER NOT NULL, \"starts_at\" TEXT NOT NULL, \"expires_at\" TEXT NOT NULL, "
       "\"created_by\" TEXT NOT NULL REFERENCES users (id) ON DELETE RESTRICT, \"reason\" TEXT NOT NULL, "
       "\"revoked_at\" TEXT NULL, \"revoked_by\" TEXT NULL REFERENCES users (id) ON DELETE RESTRICT, "
       "\"revoke_reason\" TEXT NULL, \"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, "
       "\"synced_at\" TEXT NULL, \"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, "
       "1)), PRIMARY KEY (\"id\"), CHECK (discount_percent BETWEEN 1 AND 50), "
       "CHECK (expires_at > starts_at), CHECK (length(trim(reason)) > 0));"},
      {CustomerMerges::definition(),
       "CREATE TABLE IF NOT EXISTS \"customer_merges\" (\"request_id\" TEXT NOT NULL, "
       "\"source_id\" TEXT NOT NULL REFERENCES customers (id), "
       "\"survivor_id\" TEXT NOT NULL REFERENCES customers (id), "
       "\"actor_id\" TEXT NOT NULL REFERENCES users (id), \"reason\" TEXT NOT NULL, "
       "\"preview_json\" TEXT NOT NULL, \"merged_at\" TEXT NOT NULL, PRIMARY KEY (\"request_id\"), "
       "CHECK (source_id != survivor_id), CHECK (length(trim(request_id)) > 0), "
       "CHECK (length(trim(reason)) > 0));"},
      {LoyaltyEntries::definition(),
       "CREATE TABLE IF NOT EXISTS \"loyalty_entries\" (\"id\" TEXT NOT NULL, "
       "\"customer_id\" TEXT NOT NULL REFERENCES customers (id) ON DELETE RESTRICT, "
       "\"kind\" TEXT NOT NULL CHECK(kind IN ('earn', 'redeem', 'reverse', 'restore', 'adjust')), "
       "\"points\" INTEGER NOT NULL, \"money_basis\" INTEGER NOT NULL DEFAULT 0, "
       "\"rate_points_per_unit\" INTEGER NULL, \"rate_unit_piastres\" INTEGER NULL, "
       "\"redeem_value_piastres\" INTEGER NULL, "
       "\"transaction_id\" TEXT NULL REFERENCES transactions (id) ON DELETE SET NULL, "
       "\"session_id\" TEXT NULL REFERENCES sessions (id) ON DELETE SET NULL, "
       "\"source_entry_id\" TEXT NULL REFERENCES loyalty_entries (id) ON DELETE SET NULL, "
       "\"reason\" TEXT NULL, \"employee_id\" TEXT NULL REFERENCES users (id) ON DELETE SET NULL, "
       "\"idempotency_key\" TEXT NOT NULL, \"created_at\" TEXT NOT NULL, PRIMARY KEY (\"id\"), "
       "CHECK (kind NOT IN ('redeem', 'reverse') OR points < 0), CHECK (kind NOT IN ('earn', "
       "'restore') OR points > 0), CHECK (kind NOT IN ('reverse', "
       "'restore') OR source_entry_id IS NOT NULL), CHECK (kind != 'adjust' OR length(trim(reason)) > 0));"},
      {PackageDefinitions::definition(),
       "CREATE TABLE IF NOT EXISTS \"package_definitions\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
       "\"pricing_plan_id\" TEXT NOT NULL REFERENCES pricing_plans (id) ON DELETE RESTRICT, "
       "\"minutes\" INTEGER NOT NULL CHECK(\"minutes\" > 0), "
       "\"price\" INTEGER NOT NULL CHECK(\"price\" > 0), "
       "\"validity_days\" INTEGER NULL CHECK(\"validity_days\" > 0), "
       "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
       "\"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, PRIMARY KEY (\"id\"));"},
      {CustomerPackages::definition(),
       "CREATE TABLE IF NOT EXISTS \"customer_packages\" (\"id\" TEXT NOT NULL, "
       "\"customer_id\" TEXT NOT NULL REFERENCES customers (id) ON DELETE RESTRICT, "
       "\"definition_id\" TEXT NOT NULL REFERENCES package_definitions (id) ON DELETE RESTRICT, "
       "\"name_snapshot\" TEXT NOT NULL, "
       "\"pricing_plan_id\" TEXT NOT NULL REFERENCES pricing_plans (id) ON DELETE RESTRICT, "
       "\"pricing_option_name_snapshot\" TEXT NOT NULL, "
       "\"total_minutes\" INTEGER NOT NULL CHECK(\"total_minutes\" > 0), "
       "\"price_paid\" INTEGER NOT NULL CHECK(\"price_paid\" >= 0), "
       "\"sale_transaction_id\" TEXT NOT NULL REFERENCES transactions (id) ON DELETE RESTRICT, "
       "\"expires_at\" TEXT NULL, \"status\" TEXT NOT NULL CHECK(\"status\" IN ('active', 'used_up', "
       "'expired', 'refunded')), \"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, "
       "PRIMARY KEY (\"id\"));"},
      {PackageEntries::definition(),
       "CREATE TABLE IF NOT EXISTS \"package_entries\" (\"id\" TEXT NOT NULL, "
       "\"customer_package_id\" TEXT NOT NULL REFERENCES customer_packages (id) ON DELETE RESTRICT, "
       "\"kind\" TEXT NOT NULL CHECK(kind IN ('usage', 'usage_reversal', 'expiry', 'refund')), "
       "\"minutes\" INTEGER NOT NULL, \"value\" INTEGER NOT NULL, "
       "\"session_id\" TEXT NULL REFERENCES sessions (id) ON DELETE SET NULL, "
       "\"transaction_id\" TEXT NULL REFERENCES transactions (id) ON DELETE SET NULL, "
       "\"source_entry_id\" TEXT NULL REFERENCES package_entries (id) ON DELETE SET NULL, "
       "\"employee_id\" TEXT NULL REFERENCES users (id) ON DELETE SET NULL, "
       "\"idempotency_key\" TEXT NOT NULL, \"created_at\" TEXT NOT NULL, PRIMARY KEY (\"id\"), "
       "CHECK (kind != 'usage' OR (minutes > 0 AND value >= 0)), "
       "CHECK (kind != 'usage_reversal' OR (source_entry_id IS NOT NULL AND minutes > 0 AND value <= 0)), "
       "CHECK (kind != 'expiry' OR (minutes <= 0 AND value >= 0)), "
       "CHECK (kind != 'refund' OR (minutes = 0 AND value >= 0)));"},
      {Products::definition(),
       "CREATE TABLE IF NOT EXISTS \"products\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
       "\"category_id\" TEXT NOT NULL, \"price\" INTEGER NOT NULL, \"cost_price\" INTEGER NOT NULL, "
       "\"barcode\" TEXT NULL, \"quantity\" INTEGER NOT NULL DEFAULT 0, "
       "\"inventory_value_total\" INTEGER NOT NULL DEFAULT 0, "
       "\"inventory_valuation_status\" TEXT NOT NULL DEFAULT 'empty' CHECK(inventory_valuation_status IN ('unknown', "
       "'empty', 'estimated_opening', 'verified')), \"reorder_level\" INTEGER NOT NULL DEFAULT 10, "
       "\"unit\" TEXT NOT NULL DEFAULT 'piece', \"description\" TEXT NULL, "
       "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
       "\"expiry_date\" TEXT NULL, \"image_url\" TEXT NULL, \"created_at\" TEXT NOT NULL, "
       "\"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, "
       "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"));"},
      {InventoryValueEvents::definition(),
       "CREATE TABLE IF NOT EXISTS \"inventory_value_events\" (\"request_id\" TEXT NOT NULL, "
       "\"product_id\" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, "
       "\"operation\" TEXT NOT NULL, \"quantity_before\" INTEGER NOT NULL, "
       "\"quantity_after\" INTEGER NOT NULL, \"value_before\" INTEGER NOT NULL, "
       "\"value_after\" INTEGER NOT NULL, \"cogs_piastres\" INTEGER NOT NULL, "
       "\"status_before\" TEXT NOT NULL, \"status_after\" TEXT NOT NULL, "
       "\"request_fingerprint\" TEXT NOT NULL, \"created_at\" TEXT NOT NULL, PRIMARY KEY (\"request_id\"), "
       "CHECK (operation IN ('receive', 'consume', 'restore', 'declare_opening', 'correct')), "
       "CHECK (quantity_before >= 0), CHECK (quantity_after >= 0), CHECK (value_before >= 0), "
       "CHECK (value_after >= 0), CHECK (cogs_piastres >= 0), CHECK (status_before IN ('unknown', 'empty', "
       "'estimated_opening', 'verified')), CHECK (status_after IN ('unknown', 'empty', 'estimated_opening', "
       "'verified')), CHECK (length(request_fingerprint) > 0));"},
      {Categories::definition(),
       "CREATE TABLE IF NOT EXISTS \"categories\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
       "\"description\" TEXT NULL, \"icon_name\" TEXT NULL, "
       "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
       "\"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, "
       "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"));"},
      {InventoryMovements::definition(),
       "CREATE TABLE IF NOT EXISTS \"inventory_movements\" (\"id\" TEXT NOT NULL, "
       "\"product_id\" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, \"type\" TEXT NOT NULL, "
       "\"quantity\" INTEGER NOT NULL, \"quantity_before\" INTEGER NOT NULL, "
       "\"quantity_after\" INTEGER NOT NULL, \"reason\" TEXT NULL, \"reference_id\" TEXT NULL, "
       "\"reference_type\" TEXT NULL, \"notes\" TEXT NULL, \"performed_by\" TEXT NOT NULL, "
       "\"created_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, PRIMARY KEY (\"id\"));"},
      {Suppliers::definition(),
       "CREATE TABLE IF NOT EXISTS \"suppliers\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, "
       "\"phone\" TEXT NULL, \"notes\" TEXT NULL, "
       "\"is_active\" INTEGER NOT NULL DEFAULT 1 CHECK (\"is_active\" IN (0, 1)), "
       "\"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, "
       "\"is_deleted\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_deleted\" IN (0, 1)), \"name_folded\" TEXT NULL, "
       "PRIMARY KEY (\"id\"), CHECK (length(trim(name)) > 0));"},
      {SupplierPayments::definition(),
       "CREATE TABLE IF NOT EXISTS \"supplier_payments\" (\"id\" TEXT NOT NULL, "
       "\"supplier_id\" TEXT NOT NULL REFERENCES suppliers (id) ON DELETE RESTRICT, "
       "\"invoice_id\" TEXT NULL REFERENCES purchase_invoices (id) ON DELETE RESTRICT, "
       "\"amount_piastres\" INTEGER NOT NULL, \"method\" TEXT NOT NULL, "
       "\"shift_id\" TEXT NULL REFERENCES shifts (id) ON DELETE RESTRICT, "
       "\"cash_transaction_id\" TEXT NULL REFERENCES transactions (id) ON DELETE RESTRICT, "
       "\"idempotency_key\" TEXT NOT NULL, \"created_by\" TEXT NOT NULL, \"created_at\" TEXT NOT NULL, "
       "\"notes\" TEXT NULL, PRIMARY KEY (\"id\"), UNIQUE (\"idempotency_key\"), "
       "CHECK (amount_piastres > 0), CHECK (method IN ('cash', 'bank_transfer')), "
       "CHECK (method != 'cash' OR (shift_id IS NOT NULL AND cash_transaction_id IS NOT NULL)), "
       "CHECK (method != 'bank_transfer' OR (shift_id IS NULL AND cash_transaction_id IS NULL)));"},
      {PurchaseInvoices::definition(),
       "CREATE TABLE IF NOT EXISTS \"purchase_invoices\" (\"id\" TEXT NOT NULL, "
       "\"supplier_id\" TEXT NOT NULL REFERENCES suppliers (id) ON DELETE RESTRICT, "
       "\"reference\" TEXT NULL, \"status\" TEXT NOT NULL, \"notes\" TEXT NULL, "
       "\"idempotency_key\" TEXT NOT NULL, \"created_by\" TEXT NOT NULL, \"created_at\" TEXT NOT NULL, "
       "\"updated_at\" TEXT NOT NULL, PRIMARY KEY (\"id\"), UNIQUE (\"idempotency_key\"), "
       "CHECK (status IN ('open', 'partially_received', 'received', 'cancelled')));"},
      {PurchaseInvoiceLines::definition(),
       "CREATE TABLE IF NOT EXISTS \"purchase_invoice_lines\" (\"id\" TEXT NOT NULL, "
       "\"invoice_id\" TEXT NOT NULL REFERENCES purchase_invoices (id) ON DELETE RESTRICT, "
       "\"product_id\" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, "
       "\"ordered_qty\" INTEGER NOT NULL, \"received_qty\" INTEGER NOT NULL DEFAULT 0, "
       "\"unit_cost_piastres\" INTEGER NOT NULL, PRIMARY KEY (\"id\"), UNIQUE (\"invoice_id\", "
       "\"product_id\"), CHECK (ordered_qty > 0), CHECK (received_qty >= 0), "
       "CHECK (received_qty <= ordered_qty), CHECK (unit_cost_piastres >= 0));"},
      {PurchaseReceipts::definition(),
       "CREATE TABLE IF NOT EXISTS \"purchase_receipts\" (\"id\" TEXT NOT NULL, "
       "\"invoice_id\" TEXT NOT NULL REFERENCES purchase_invoices (id) ON DELETE RESTRICT, "
       "\"idempotency_key\" TEXT NOT NULL, \"received_by\" TEXT NOT NULL, \"received_at\" TEXT NOT NULL, "
       "\"total_cost_piastres\" INTEGER NOT NULL, PRIMARY KEY (\"id\"), UNIQUE (\"idempotency_key\"), "
       "CHECK (total_cost_piastres >= 0));"},
      {PurchaseReceiptLines::definition(),
       "CREATE TABLE IF NOT EXISTS \"purchase_receipt_lines\" (\"id\" TEXT NOT NULL, "
       "\"receipt_id\" TEXT NOT NULL REFERENCES purchase_receipts (id) ON DELETE RESTRICT, "
       "\"invoice_line_id\" TEXT NOT NULL REFERENCES purchase_invoice_lines (id) ON DELETE RESTRICT, "
       "\"product_id\" TEXT NOT NULL REFERENCES products (id) ON DELETE RESTRICT, \"qty\" INTEGER NOT NULL, "
       "\"unit_cost_piastres\" INTEGER NOT NULL, \"line_cost_piastres\" INTEGER NOT NULL, "
       "PRIMARY KEY (\"id\"), CHECK (qty > 0), CHECK (unit_cost_piastres >= 0), "
       "CHECK (line_cost_piastres = qty * unit_cost_piastres));"},  });
}

// Three table checks are exercised here. On-account payment needs a customer; a debt collection
// needs a customer and must be paid by cash, card or eWallet; a package sale needs a customer and
// may be paid by those or mixed. Each check is written as "not this kind, or the condition holds",
// so rows of other kinds pass it untouched.
TEST_F(SalesTables, TransactionChecksTieOnAccountAndCollectionsToACustomer) {
  // Works in two stages: this call fixes the type, method and customer choice, and returns the
  // function that does the insert later, when the case runs. Every row gets id 900, so two cases
  // in the list can both be stored only because the earlier row is gone by then.
  const auto row = [](const char* type, const char* method, bool withCustomer) {
    // Copies its arguments, since row() has returned long before the case runs and references to
    // its parameters would dangle. The copied char pointers stay valid because they point at
    // string literals.
    return [=](AppDatabase& d) {
      TransactionsCompanion c = transaction(testId(900), type, method);
      // With false the customer is left unset, which the table sees as NULL; that is what makes
      // the on-account, collection and package checks fail.
      if (withCustomer) c.customerId = kCustomer;
      d.transactions().insert(c);
    };
  };
  sync([&](AppDatabase& d) {
    // A debt collection on account for a customer shows how the checks combine: it passes the
    // first, because a customer is present, and fails the second, because on_account is not among
    // the methods allowed there. A type such as "refund" has an acceptable length, so it reaches
    // the database and fails the list of allowed types, whereas the empty type and the
    // 51-character one are stopped by the length bounds before any SQL. "Cash" fails because the
    // comparison is case-sensitive.
    expectOutcomes(d, {
        {"cash sale without a customer", row("sale", "cash", false), Outcome::Stored},
        {"sale on account without a customer", row("sale", "on_account", false), Outcome::CheckFailed},
        {"sale on account for a customer", row("sale", "on_account", true), Outcome::Stored},
        {"debt collection without a customer", row("debt_collection", "cash", false), Outcome::CheckFailed},
        {"debt collection by card", row("debt_collection", "card", true), Outcome::Stored},
        {"debt collection paid mixed", row("debt_collection", "mixed", true), Outcome::CheckFailed},
        {"debt collection on account", row("debt_collection", "on_account", true), Outcome::CheckFailed},
        {"package sale paid mixed", row("package_sale", "mixed", true), Outcome::Stored},
        {"package sale without a customer", row("package_sale", "cash", false), Outcome::CheckFailed},
        {"package sale on account", row("package_sale", "on_account", true), Outcome::CheckFailed},
        {"session tab on any type", row("sale", "session_tab", false), Outcome::Stored},
        {"unknown type", row("refund", "cash", false), Outcome::CheckFailed},
        {"unknown method", row("sale", "bank", false), Outcome::CheckFailed},
        {"method in another letter case", row("sale", "Cash", false), Outcome::CheckFailed},
        {"type of 51 characters", row("sale_______________________________________________", "cash", false),
         Outcome::BeforeSql},
        {"empty type", row("", "cash", false), Outcome::BeforeSql},
        {"a return with negative amounts",
         [](AppDatabase& d) {
           // The amount, discount and tax columns have no check on their sign, so a return can be
           // stored as -500 with a discount of -50 and a tax of -30. Adding a "not negative" check
           // to any of them would break this row.
           TransactionsCompanion c = transaction(testId(900), "return", "cash", -500);
           c.discount = int64_t{-50};
           c.tax = int64_t{-30};
           // Must name a transaction that exists, because original_sale_id is a foreign key into
           // the same table; an invented id would end in ForeignKeyFailed instead of Stored.
           c.originalSaleId = kSale;
           d.transactions().insert(c);
         },
         Outcome::Stored},
        {"a shift that does not exist",
         [](AppDatabase& d) {
           TransactionsCompanion c = transaction(testId(900), "expense", "cash");
           // An expense paid in cash passes the table checks, and the id has the usual form, so
           // the missing shift is the one thing left to refuse. That is why the case expects
           // ForeignKeyFailed and not BeforeSql or CheckFailed.
           c.shiftId = testId(999);
           d.transactions().insert(c);
         },
         Outcome::ForeignKeyFailed},
    });
  });
}

// Every table that keys a command's row: a second row with a stored key is refused, whatever
// else it holds, so a repeated command can never write twice.
TEST_F(SalesTables, IdempotencyKeysAreUnique) {
  // Pairs a table with a way to insert a row for a given number and key. The same function makes
  // both rows of a pair, so the test alone decides whether their keys differ.
  struct Case {
    const char* table;
    // The number n gives the row its id and, in most tables, varies its other values. The test
    // uses 901 and 902, one odd and one even, so the parity tests in the inserts pick a different
    // kind or customer for each of the two rows.
    std::function<void(AppDatabase&, int n, const QString& key)> insert;
  };
  // The last three tables declare UNIQUE on idempotency_key in the CREATE TABLE text that
  // CreateTextsAreExact expects. The first three do not, so for them the refusal has to come from
  // something created separately, such as a unique index. Comparing the table texts would not
  // notice its loss; this test does.
  const Case cases[] = {
      {"transactions",
       [](AppDatabase& d, int n, const QString& key) {
         // Gives a sale of 1001 for n = 901 and an expense of 1002 for n = 902. The two rows share
         // nothing but the key, which shows that uniqueness does not depend on the type or the
         // amount.
         TransactionsCompanion c = transaction(testId(n), n % 2 ? "sale" : "expense", "cash", 100 + n);
         c.idempotencyKey = key;
         d.transactions().insert(c);
       }},
      {"loyalty_entries",
       [](AppDatabase& d, int n, const QString& key) {
         // The two entries belong to different customers, 911 points for one and 912 for the
         // other. A uniqueness rule that covered customer and key together would let the second
         // row in and fail the test.
         LoyaltyEntriesCompanion c = LoyaltyEntriesCompanion::insert(testId(n), n % 2 ? kCustomer : kOtherCustomer,
                                                                     "earn", 10 + n, key, kNow);
         d.loyaltyEntries().insert(c);
       }},
      {"package_entries",
       [](AppDatabase& d, int n, const QString& key) {
         // Both variants have to satisfy the checks for their kind, or the pair would end in
         // CheckFailed. For 901 this is a usage of 30 minutes worth 901, and usage needs minutes
         // above 0; for 902 it is a refund of 0 minutes worth 902, and a refund needs exactly 0
         // minutes.
         d.packageEntries().insert(
             PackageEntriesCompanion::insert(testId(n), kPackage, n % 2 ? "usage" : "refund", n % 2 ? 30 : 0, n, key, kNow));
       }},
      {"supplier_payments",
       [](AppDatabase& d, int n, const QString& key) {
         // A bank transfer must name neither a shift nor a cash transaction, so the row is
         // complete without either. A cash payment would need both before it could get as far as
         // the key.
         d.supplierPayments().insert(
             SupplierPaymentsCompanion::insert(testId(n), kSupplier, 100 + n, "bank_transfer", key, kUser, kNow));
       }},
      {"purchase_invoices",
       [](AppDatabase& d, int n, const QString& key) {
         d.purchaseInvoices().insert(
             PurchaseInvoicesCompanion::insert(testId(n), kSupplier, "open", key, kUser, kNow, kNow));
       }},
      {"purchase_receipts",
       [](AppDatabase& d, int n, const QString& key) {
         // Both receipts name the same invoice, which is allowed because an invoice may be
         // received in several parts; the key is what must differ. The number n doubles as the
         // total cost, which only has to be 0 or more.
         d.purchaseReceipts().insert(PurchaseReceiptsCompanion::insert(testId(n), kInvoice, key, "system", kNow, n));
       }},
  };
  sync([&](AppDatabase& d) {
    for (const Case& c : cases) {
      // The control half of the test: with two keys both rows go in, so they are valid in every
      // other way. Without it, a UniqueFailed in the next expectation could come from some other
      // clash between the two rows.
      EXPECT_EQ(outcomeOf(d, [&] { c.insert(d, 901, "key-1"); c.insert(d, 902, "key-2"); }), Outcome::Stored)
          << c.table;
      // The same two rows with one key. Their ids still differ, 901 and 902, so the primary key
      // cannot be the cause of the refusal.
      EXPECT_EQ(outcomeOf(d, [&] { c.insert(d, 901, "key-1"); c.insert(d, 902, "key-1"); }), Outcome::UniqueFailed)
          << c.table;
    }
    // Rows without a key do not collide; a voided row keeps its key taken.
    rolledBack(d, [&] {
      // These two expenses have no key, so the column is NULL in both. SQL does not treat NULLs as
      // equal for uniqueness, and so any number of rows without a key can stand side by side.
      d.transactions().insert(transaction(testId(903), "expense", "cash"));
      d.transactions().insert(transaction(testId(904), "expense", "cash"));
      TransactionsCompanion charge = transaction(testId(905), "session_charge", "session_tab");
      charge.idempotencyKey = QStringLiteral("pos-checkout-1");
      d.transactions().insert(charge);
      // Voiding a row here means setting its is_deleted flag. The row and its key stay in the
      // table, so a uniqueness rule limited to rows that are not deleted would free the key and
      // let the next insert through.
      d.execute("UPDATE transactions SET is_deleted = 1 WHERE id = ?", {testId(905)});
      // The record keeps its key and gets a new id. With the old id the insert would also clash on
      // the primary key, and the expected UniqueFailed would prove nothing about the idempotency
      // key.
      charge.id = testId(906);
      EXPECT_EQ(outcomeOf(d, [&] { d.transactions().insert(charge); }), Outcome::UniqueFailed);
    });
  });
}

// Four checks work together on the amounts. Received and change are both NULL or both set, change
// equals received minus amount, change is not below 0, and a method other than cash may have
// neither. The columns are nullable, so a cash part with no received amount is valid as well.
TEST_F(SalesTables, TenderPartsRecordChangeOnlyForCashAndNeverNegative) {
  // The id is 910 plus the ordinal and the transaction is the fixture's sale, so the cases differ
  // just in method and amounts. An empty optional for received or change ends up as NULL in the
  // row.
  const auto part = [](int ordinal, const char* method, int64_t amount, std::optional<int64_t> received,
                       std::optional<int64_t> change) {
    return [=](AppDatabase& d) {
      TransactionTendersCompanion c =
          TransactionTendersCompanion::insert(testId(910 + ordinal), kSale, ordinal, method, amount, kNow, kNow);
      c.received = received;
      c.change = change;
      d.transactionTenders().insert(c);
    };
  };
  sync([&](AppDatabase& d) {
    // The failing rows are chosen to break one rule at a time where they can. Cash of 3000 with
    // 2500 received and change of -500 fits the subtraction and fails for being negative; 5000
    // received with change of 1000 is refused because 5000 - 3000 is 2000. The card row with 3000
    // received and 0 change has correct arithmetic and fails on its method. A transaction may be
    // "mixed" or "on_account", but a single tender part may not.
    expectOutcomes(d, {
        {"cash 3000 of 5000 received", part(0, "cash", 3000, 5000, 2000), Outcome::Stored},
        {"cash without a received amount", part(0, "cash", 3000, std::nullopt, std::nullopt), Outcome::Stored},
        {"cash short of its amount", part(0, "cash", 3000, 2500, -500), Outcome::CheckFailed},
        {"change that is not received - amount", part(0, "cash", 3000, 5000, 1000), Outcome::CheckFailed},
        {"received without change", part(0, "cash", 3000, 5000, std::nullopt), Outcome::CheckFailed},
        {"change without received", part(0, "cash", 3000, std::nullopt, 0), Outcome::CheckFailed},
        {"card with a received amount", part(0, "card", 3000, 3000, 0), Outcome::CheckFailed},
        {"amount of 1", part(0, "eWallet", 1, std::nullopt, std::nullopt), Outcome::Stored},
        {"amount of 0", part(0, "card", 0, std::nullopt, std::nullopt), Outcome::CheckFailed},
        {"a mixed part", part(0, "mixed", 3000, std::nullopt, std::nullopt), Outcome::CheckFailed},
        {"an on-account part", part(0, "on_account", 3000, std::nullopt, std::nullopt), Outcome::CheckFailed},
        {"two parts with one ordinal",
         [&](AppDatabase& db) {
           // The second pair of parentheses runs the returned insert at once, storing ordinal 0 of
           // the sale under id 910. The next row has id 920, so the repeated pair of transaction
           // and ordinal is the only clash left.
           part(0, "cash", 500, std::nullopt, std::nullopt)(db);
           TransactionTendersCompanion c =
               TransactionTendersCompanion::insert(testId(920), kSale, 0, "card", 500, kNow, kNow);
           db.transactionTenders().insert(c);
         },
         Outcome::UniqueFailed},
        {"the same ordinal in another transaction",
         [&](AppDatabase& db) {
           part(0, "cash", 500, std::nullopt, std::nullopt)(db);
           // The same ordinal under a different transaction. It is stored because uniqueness
           // covers transaction and ordinal together, so numbering can start at 0 again in each
           // sale.
           db.transactionTenders().insert(
               TransactionTendersCompanion::insert(testId(920), kPackageSale, 0, "card", 500, kNow, kNow));
         },
         Outcome::Stored},
    });
  });
}

// The method decides which references a payment carries: cash must name both its shift and its
// cash transaction, and a bank transfer must name neither. Two separate checks enforce this, so a
// half-filled row is refused for either method.
TEST_F(SalesTables, ACashSupplierPaymentNamesItsShiftAndCashTransaction) {
  // Fixed before the row exists because both the payment builder and the expense inserted below
  // need the same id. The builder copies it, so its functions do not depend on this variable.
  const QString cashExpense = testId(930);
  const auto payment = [cashExpense](const char* method, bool withShift, bool withTransaction, int64_t amount = 5000) {
    return [=](AppDatabase& d) {
      SupplierPaymentsCompanion c =
          SupplierPaymentsCompanion::insert(testId(931), kSupplier, amount, method, "pay-1", kUser, kNow);
      c.invoiceId = std::optional<QString>();
      // The first branch is wrapped in an optional explicitly so that the conditional has a common
      // type with std::nullopt. An empty result becomes NULL, which is what the bank transfer
      // check requires.
      c.shiftId = withShift ? std::optional<QString>(kShift) : std::nullopt;
      c.cashTransactionId = withTransaction ? std::optional<QString>(cashExpense) : std::nullopt;
      d.supplierPayments().insert(c);
    };
  };
  sync([&](AppDatabase& d) {
    // Stored outside the case list so that it lasts through every case. The cash payments point at
    // it with a foreign key, and without it the valid cash case would end in ForeignKeyFailed.
    TransactionsCompanion expense = transaction(cashExpense, "expense", "cash", 5000);
    expense.shiftId = kShift;
    d.transactions().insert(expense);
    // "card" passes both method-specific checks, since it is neither cash nor a bank transfer, and
    // is refused by the list of allowed methods. The amounts 1 and 0 mark the boundary of the
    // "greater than 0" check. The 31-character method never reaches that list, because its length
    // is refused before the statement is sent.
    expectOutcomes(d, {
        {"cash with shift and transaction", payment("cash", true, true), Outcome::Stored},
        {"cash without a cash transaction", payment("cash", true, false), Outcome::CheckFailed},
        {"cash without a shift", payment("cash", false, true), Outcome::CheckFailed},
        {"bank transfer alone", payment("bank_transfer", false, false), Outcome::Stored},
        {"bank transfer naming a shift", payment("bank_transfer", true, false), Outcome::CheckFailed},
        {"bank transfer naming a cash transaction", payment("bank_transfer", false, true), Outcome::CheckFailed},
        {"card", payment("card", false, false), Outcome::CheckFailed},
        {"method of 31 characters", payment("bank_transfer__________________", false, false), Outcome::BeforeSql},
        {"amount 1", payment("bank_transfer", false, false, 1), Outcome::Stored},
        {"amount 0", payment("bank_transfer", false, false, 0), Outcome::CheckFailed},
        {"amount -100", payment("bank_transfer", false, false, -100), Outcome::CheckFailed},
    });
    // The drawer's records cannot be pulled from under a cash payment.
    payment("cash", true, true)(d);
    // The expense also points at this shift, but that reference is ON DELETE SET NULL and would
    // not hold up the delete. The refusal comes from the payment just stored, whose shift
    // reference is ON DELETE RESTRICT.
    EXPECT_EQ(outcomeOf(d, [&] { d.execute("DELETE FROM shifts WHERE id = ?", {kShift}); }), Outcome::ForeignKeyFailed);
    // The payment's reference to its cash transaction is RESTRICT too. If it were SET NULL, the
    // delete would instead run into the check that a cash payment names its transaction, and the
    // outcome would be CheckFailed.
    EXPECT_EQ(outcomeOf(d, [&] { d.execute("DELETE FROM transactions WHERE id = ?", {cashExpense}); }),
              Outcome::ForeignKeyFailed);
  });
}

// Earn and restore must be above 0, redeem and reverse below 0, and reverse and restore must also
// name the entry they offset. Zero is refused for these four kinds because the comparisons are
// strict.
TEST_F(SalesTables, LoyaltyPointsCarryTheSignOfTheirKind) {
  const QString earn = testId(940);
  // Builds an entry with id 941; withSource links it to entry 940, which must already be stored or
  // the foreign key would refuse the row.
  const auto entry = [earn](const char* kind, int64_t points, bool withSource) {
    return [=](AppDatabase& d) {
      LoyaltyEntriesCompanion c =
          LoyaltyEntriesCompanion::insert(testId(941), kCustomer, kind, points, "loyalty-test", kNow);
      if (withSource) c.sourceEntryId = earn;
      d.loyaltyEntries().insert(c);
    };
  };
  sync([&](AppDatabase& d) {
    d.loyaltyEntries().insert(LoyaltyEntriesCompanion::insert(earn, kCustomer, "earn", 50, "loyalty-earn:x", kNow));
    // The source is entry 940, an earn, even in the case described as restoring a redeem. The
    // check asks that source_entry_id is not NULL and does not look at the kind or points of the
    // entry it names, so matching an offset to a fitting source is left to the code that writes
    // it. In "restore -10" the source is present, which leaves the sign as the reason for refusal.
    expectOutcomes(d, {
        {"earn 10", entry("earn", 10, false), Outcome::Stored},
        {"earn 0", entry("earn", 0, false), Outcome::CheckFailed},
        {"redeem -10", entry("redeem", -10, false), Outcome::Stored},
        {"redeem 5", entry("redeem", 5, false), Outcome::CheckFailed},
        {"reverse -10 of an earn", entry("reverse", -10, true), Outcome::Stored},
        {"reverse without its source", entry("reverse", -10, false), Outcome::CheckFailed},
        {"restore 10 of a redeem", entry("restore", 10, true), Outcome::Stored},
        {"restore -10", entry("restore", -10, true), Outcome::CheckFailed},
        {"restore without its source", entry("restore", 10, false), Outcome::CheckFailed},
        {"unknown kind", entry("bonus", 10, false), Outcome::CheckFailed},
    });
    // A source entry cannot be deleted from under its offset: SET NULL would break the offset's CHECK.
    entry("reverse", -10, true)(d);
    // Expects CheckFailed and not ForeignKeyFailed because the foreign key does not object by
    // itself. It tries to set the source of entry 941 to NULL, and the check on reverse entries
    // refuses that update, which makes the whole delete fail.
    EXPECT_EQ(outcomeOf(d, [&] { d.execute("DELETE FROM loyalty_entries WHERE id = ?", {earn}); }),
              Outcome::CheckFailed);
  });
}

// The stored CHECK passes a NULL reason (and a reason of tabs); the check before writing refuses
// every adjustment without a reason that is not blank.
TEST_F(SalesTables, AnAdjustmentWithoutAReasonIsRefusedBeforeWriting) {
  // The nested optional separates three situations. An empty outer optional leaves the reason out
  // of the record, an outer optional holding an empty inner one writes NULL explicitly, and
  // otherwise the text is written. Passing std::nullopt gives the first and
  // std::optional<QString>() the second, so the two are not interchangeable here.
  const auto adjust = [](std::optional<std::optional<QString>> reason, int64_t points = -20) {
    LoyaltyEntriesCompanion c =
        LoyaltyEntriesCompanion::insert(testId(950), kCustomer, "adjust", points, "loyalty-adjust:r1", kNow);
    // Tests the outer optional alone; an inner empty value still gets assigned and reaches the
    // record as an explicit NULL.
    if (reason) c.reason = *reason;
    c.employeeId = kUser;
    return c;
  };
  // A stored adjustment (950, with a reason) and a stored earn (951), then one update.
  const auto updated = [&](AppDatabase& db, LoyaltyEntriesCompanion change, const QString& id) {
    // Both rows are inserted on every call, so the id passed in decides whether the update meets
    // the adjustment (950) or the earn (951). The inserts have to succeed first; if one of them
    // were refused, a BeforeSql outcome would say nothing about the update.
    db.loyaltyEntries().insert(adjust(std::optional<QString>("تصحيح رصيد")));
    db.loyaltyEntries().insert(LoyaltyEntriesCompanion::insert(testId(951), kCustomer, "earn", 5, "k", kNow));
    db.loyaltyEntries().write(change, "WHERE id = ?", {id});
  };
  const auto reasonSetTo = [](std::optional<QString> reason) {
    // Sets the reason and nothing else. Because the kind is missing from the change, the record
    // alone cannot show whether a reason is required, and the answer depends on the rows that the
    // update's WHERE clause selects.
    LoyaltyEntriesCompanion change;
    change.reason = reason;
    return change;
  };
  sync([&](AppDatabase& d) {
    expectOutcomes(d, {
        {"reason left out", [&](AppDatabase& db) { db.loyaltyEntries().insert(adjust(std::nullopt)); },
         Outcome::BeforeSql},
        {"reason NULL",
         [&](AppDatabase& db) { db.loyaltyEntries().insert(adjust(std::optional<QString>())); }, Outcome::BeforeSql},
        {"reason of spaces",
         [&](AppDatabase& db) { db.loyaltyEntries().insert(adjust(std::optional<QString>("   "))); },
         Outcome::BeforeSql},
        {"reason of a tab",
         [&](AppDatabase& db) { db.loyaltyEntries().insert(adjust(std::optional<QString>("\t"))); },
         Outcome::BeforeSql},
        {"a reason",
         [&](AppDatabase& db) { db.loyaltyEntries().insert(adjust(std::optional<QString>("تصحيح رصيد"))); },
         Outcome::Stored},
        {"a positive adjustment with a reason",
         [&](AppDatabase& db) { db.loyaltyEntries().insert(adjust(std::optional<QString>("هدية"), 30)); },
         Outcome::Stored},
        {"an earn needs no reason",
         [&](AppDatabase& db) {
           db.loyaltyEntries().insert(LoyaltyEntriesCompanion::insert(testId(951), kCustomer, "earn", 5, "k", kNow));
         },
         Outcome::Stored},
        {"an update that blanks an adjustment's reason",
         [&](AppDatabase& db) {
           // This change names the kind itself, so it can be judged without looking at stored
           // rows. No entry 950 is inserted in this case, and the update is still refused.
           LoyaltyEntriesCompanion change;
           change.kind = QStringLiteral("adjust");
           change.reason = std::optional<QString>(" ");
           db.loyaltyEntries().write(change, "WHERE id = ?", {testId(950)});
         },
         Outcome::BeforeSql},
        // An update that leaves the kind alone is checked against the stored row.
        {"an update that sets a stored adjustment's reason to NULL",
         [&](AppDatabase& db) { updated(db, reasonSetTo(std::nullopt), testId(950)); }, Outcome::BeforeSql},
        {"an update that blanks a stored adjustment's reason with a tab",
         [&](AppDatabase& db) { updated(db, reasonSetTo(QStringLiteral("\t")), testId(950)); }, Outcome::BeforeSql},
        {"an update of an adjustment that keeps its reason",
         [&](AppDatabase& db) {
           // Changes the points from -20 to -25 and says nothing about the reason. The stored
           // reason remains and is not blank, so the update is accepted; a check that demanded a
           // reason in every change to an adjustment would wrongly refuse it.
           LoyaltyEntriesCompanion change;
           change.points = -25;
           updated(db, change, testId(950));
         },
         Outcome::Stored},
        {"an update that clears an earn's reason",
         [&](AppDatabase& db) { updated(db, reasonSetTo(std::nullopt), testId(951)); }, Outcome::Stored},
        // What the table alone lets through.
        {"raw SQL with a NULL reason",
         [](AppDatabase& db) {
           // Raw SQL goes around the checks made on records and leaves just the table's own. For
           // this row the check reads "false OR length(trim(NULL)) > 0", which is NULL, and SQL
           // refuses a row only when a check is false. Code that writes adjustments with its own
           // SQL must therefore check the reason itself.
           db.execute("INSERT INTO loyalty_entries (id, customer_id, kind, points, idempotency_key, created_at) "
                      "VALUES (?, ?, 'adjust', -20, 'raw', ?)",
                      {testId(952), kCustomer, kNow});
         },
         Outcome::Stored},
    });
    // The outcome lists show at which stage a write is refused; this block also fixes the wording.
    // The exception is caught by its exact type, so another exception would escape the block and
    // fail the test.
    try {
      d.loyaltyEntries().insert(adjust(std::nullopt));
      // Reached only if the insert returns normally, and without it the test would pass silently
      // when no exception is thrown.
      ADD_FAILURE() << "an adjustment without a reason was written";
    } catch (const InvalidDataException& e) {
      // Compares the end of the message, so the text before the reason line may change freely. The
      // conversion from std::string reads UTF-8, which the bullet character in the expected text
      // needs.
      EXPECT_TRUE(QString::fromStdString(e.what()).endsWith("• reason: An adjustment needs a reason that is not blank.\n"))
          << e.what();
    }
  });
}

// Each kind has its own rule for the two numbers. Usage takes minutes above 0 and a value of 0 or
// more; its reversal takes minutes above 0, a value of 0 or less and a source; expiry takes
// minutes of 0 or less and a value of 0 or more; a refund takes exactly 0 minutes and a value of 0
// or more.
TEST_F(SalesTables, PackageEntriesCarryTheSignsOfTheirKind) {
  const QString usage = testId(960);
  const auto entry = [usage](const char* kind, int64_t minutes, int64_t value, bool withSource) {
    return [=](AppDatabase& d) {
      PackageEntriesCompanion c =
          PackageEntriesCompanion::insert(testId(961), kPackage, kind, minutes, value, "pkg-test", kNow);
      if (withSource) c.sourceEntryId = usage;
      d.packageEntries().insert(c);
    };
  };
  sync([&](AppDatabase& d) {
    // The usage of 90 minutes worth 4500 that the reversals refer to. It is stored before the list
    // runs and stays for all of it, because source_entry_id is a foreign key into this same table.
    d.packageEntries().insert(PackageEntriesCompanion::insert(usage, kPackage, "usage", 90, 4500, "pkg-usage:s", kNow));
    // The reversal of 90 minutes at -4500 mirrors the stored usage, but the table does not compare
    // the two: a check sees one row, so it can enforce the signs and the presence of a source and
    // not the amounts. "Usage" with a capital slips past the four kind-specific checks, since it
    // equals none of their names, and is caught by the list of allowed kinds.
    expectOutcomes(d, {
        {"usage of 30 minutes worth 0", entry("usage", 30, 0, false), Outcome::Stored},
        {"usage of 0 minutes", entry("usage", 0, 0, false), Outcome::CheckFailed},
        {"usage of negative value", entry("usage", 30, -1, false), Outcome::CheckFailed},
        {"reversal giving value back", entry("usage_reversal", 90, -4500, true), Outcome::Stored},
        {"reversal without its usage", entry("usage_reversal", 90, -4500, false), Outcome::CheckFailed},
        {"reversal taking value", entry("usage_reversal", 30, 5, true), Outcome::CheckFailed},
        {"expiry of nothing", entry("expiry", 0, 0, false), Outcome::Stored},
        {"expiry adding minutes", entry("expiry", 3, 0, false), Outcome::CheckFailed},
        {"expiry of negative value", entry("expiry", -510, -1, false), Outcome::CheckFailed},
        {"refund of value", entry("refund", 0, 25500, false), Outcome::Stored},
        {"refund with minutes", entry("refund", -1, 100, false), Outcome::CheckFailed},
        {"kind in another letter case", entry("Usage", 30, 0, false), Outcome::CheckFailed},
        {"unknown kind", entry("adjust", 30, 0, false), Outcome::CheckFailed},
    });
  });
}

// Gathers the range, list and cross-column checks of several tables. The values sit directly on
// either side of a limit where there is one, so moving a limit by one changes an outcome.
TEST_F(SalesTables, ColumnAndTableChecksRefuseImpossibleValues) {
  // A missing limit leaves the column to its default of 0. The terms use a nested optional so that
  // "not given" and "given as NULL" stay separate; the second is how the NULL case is written.
  const auto customerCredit = [](std::optional<int64_t> limit, std::optional<std::optional<int64_t>> terms) {
    return [=](AppDatabase& d) {
      CustomersCompanion c = CustomersCompanion::insert(testId(970), "Hany", kNow, kNow);
      if (limit) c.creditLimit = *limit;
      if (terms) c.creditTermsDays = *terms;
      d.customers().insert(c);
    };
  };
  // The start is fixed at kNow, so the expiry argument alone sets the length of the membership.
  // Passing kNow gives a period of zero length, which the strict "expires after it starts" check
  // refuses.
  const auto membership = [](int64_t percent, DateTime expires, const char* reason) {
    return [=](AppDatabase& d) {
      d.customerMemberships().insert(
          CustomerMembershipsCompanion::insert(testId(971), kCustomer, percent, kNow, expires, kUser, reason, kNow, kNow));
    };
  };
  const auto definition = [](int64_t minutes, int64_t price, std::optional<int64_t> validity) {
    return [=](AppDatabase& d) {
      PackageDefinitionsCompanion c =
          PackageDefinitionsCompanion::insert(testId(972), "باقة", kPlan, minutes, price, kNow, kNow);
      // An empty optional is stored as NULL, and a check of "validity_days > 0" on NULL is not
      // false, so the row passes. Zero days is a real value and fails.
      c.validityDays = validity;
      d.packageDefinitions().insert(c);
    };
  };
  // Uses the fixture's customer, definition, plan and package sale, so its foreign keys are
  // satisfied and minutes, price paid and status are what vary. The price paid may be 0 although a
  // definition's price may not.
  const auto sold = [](int64_t minutes, int64_t paid, const char* status) {
    return [=](AppDatabase& d) {
      d.customerPackages().insert(CustomerPackagesCompanion::insert(testId(973), kCustomer, kDefinition, "", kPlan, "",
                                                                    minutes, paid, kPackageSale, status, kNow, kNow));
    };
  };
  const auto invoiceLine = [](int64_t ordered, int64_t received, int64_t unitCost) {
    return [=](AppDatabase& d) {
      PurchaseInvoiceLinesCompanion c =
          PurchaseInvoiceLinesCompanion::insert(testId(974), kInvoice, testId(975), ordered, unitCost);
      c.receivedQty = received;
      // The product has to be stored before the line that refers to it. Making a new one also
      // keeps the pair of invoice and product free, since an invoice may hold just one line per
      // product and a clash would give UniqueFailed instead of the expected outcome.
      d.products().insert(ProductsCompanion::insert(testId(975), "Tea", "c", 500, 200, kNow, kNow));
      d.purchaseInvoiceLines().insert(c);
    };
  };
  // The line cost is passed separately instead of being computed, so that a wrong total can be
  // tried. The table recomputes it: 3 x 250 is 750, and 749 is refused.
  const auto receiptLine = [](int64_t qty, int64_t unitCost, int64_t lineCost) {
    return [=](AppDatabase& d) {
      d.purchaseReceiptLines().insert(
          PurchaseReceiptLinesCompanion::insert(testId(976), kReceipt, kInvoiceLine, kProduct, qty, unitCost, lineCost));
    };
  };
  const auto invoice = [](const char* status) {
    return [=](AppDatabase& d) {
      d.purchaseInvoices().insert(PurchaseInvoicesCompanion::insert(testId(977), kSupplier, status, "k2", "system", kNow, kNow));
    };
  };
  // Quantity stays at 4 and value at 3600 before and after, and the status before is "verified".
  // The number checks are thus met by everything except the cost that a case passes in.
  const auto event = [](const char* operation, const char* statusAfter, int64_t cogs, const char* fingerprint) {
    return [=](AppDatabase& d) {
      d.inventoryValueEvents().insert(InventoryValueEventsCompanion::insert(
          "req-1", kProduct, operation, 4, 4, 3600, 3600, cogs, "verified", statusAfter, fingerprint, kNow));
    };
  };
  const auto supplier = [](const char* name) {
    return [=](AppDatabase& d) { d.suppliers().insert(SuppliersCompanion::insert(testId(978), name, kNow, kNow)); };
  };
  // Thirty days after kNow, so the membership cases that use it have a valid period and can fail
  // only on their percentage or reason.
  const DateTime later = kNow.addDays(30);
  sync([&](AppDatabase& d) {
    // Some rows satisfy one rule in order to isolate another. A receipt line of 0 pieces costing 0
    // fits the multiplication and fails because the quantity must be above 0. An invoice line may
    // be received in full, 5 of 5, but not 6 of 5, and a unit cost of 0 is allowed where -1 is
    // not. A supplier named by three spaces passes the length check on the record and is refused
    // by the table, which trims the name before measuring it.
    expectOutcomes(d, {
        {"credit limit 0", customerCredit(0, std::nullopt), Outcome::Stored},
        {"credit limit -1", customerCredit(-1, std::nullopt), Outcome::CheckFailed},
        {"credit terms 1", customerCredit(std::nullopt, std::optional<int64_t>(1)), Outcome::Stored},
        {"credit terms 365", customerCredit(std::nullopt, std::optional<int64_t>(365)), Outcome::Stored},
        {"credit terms NULL", customerCredit(std::nullopt, std::optional<int64_t>()), Outcome::Stored},
        {"credit terms 0", customerCredit(std::nullopt, std::optional<int64_t>(0)), Outcome::CheckFailed},
        {"credit terms 366", customerCredit(std::nullopt, std::optional<int64_t>(366)), Outcome::CheckFailed},
        {"membership of 1 %", membership(1, later, "وفاء"), Outcome::Stored},
        {"membership of 50 %", membership(50, later, "وفاء"), Outcome::Stored},
        {"membership of 0 %", membership(0, later, "وفاء"), Outcome::CheckFailed},
        {"membership of 51 %", membership(51, later, "وفاء"), Outcome::CheckFailed},
        {"membership ending as it starts", membership(10, kNow, "وفاء"), Outcome::CheckFailed},
        {"membership with a blank reason", membership(10, later, "  "), Outcome::CheckFailed},
        {"definition of 1 minute for 1 piastre", definition(1, 1, std::nullopt), Outcome::Stored},
        {"definition of 0 minutes", definition(0, 100, std::nullopt), Outcome::CheckFailed},
        {"definition for free", definition(60, 0, std::nullopt), Outcome::CheckFailed},
        {"definition valid 1 day", definition(60, 100, 1), Outcome::Stored},
        {"definition valid 0 days", definition(60, 100, 0), Outcome::CheckFailed},
        {"package paid 0", sold(600, 0, "active"), Outcome::Stored},
        {"package of 0 minutes", sold(0, 100, "active"), Outcome::CheckFailed},
        {"package cancelled", sold(600, 100, "cancelled"), Outcome::CheckFailed},
        {"invoice line fully received", invoiceLine(5, 5, 0), Outcome::Stored},
        {"invoice line over-received", invoiceLine(5, 6, 100), Outcome::CheckFailed},
        {"invoice line of nothing", invoiceLine(0, 0, 100), Outcome::CheckFailed},
        {"invoice line at negative cost", invoiceLine(5, 0, -1), Outcome::CheckFailed},
        {"receipt line 3 x 250 = 750", receiptLine(3, 250, 750), Outcome::Stored},
        {"receipt line 3 x 250 = 749", receiptLine(3, 250, 749), Outcome::CheckFailed},
        {"receipt line of nothing", receiptLine(0, 250, 0), Outcome::CheckFailed},
        {"invoice partially received", invoice("partially_received"), Outcome::Stored},
        {"invoice status in capitals", invoice("OPEN"), Outcome::CheckFailed},
        {"invoice status with a blank", invoice("partially received"), Outcome::CheckFailed},
        {"event of a correction", event("correct", "verified", 0, "[\"correct\"]"), Outcome::Stored},
        {"event of an adjustment", event("adjust", "verified", 0, "[\"adjust\"]"), Outcome::CheckFailed},
        {"event status in another case", event("receive", "Verified", 0, "[\"receive\"]"), Outcome::CheckFailed},
        {"event with negative cost", event("consume", "verified", -1, "[\"consume\"]"), Outcome::CheckFailed},
        {"event without a fingerprint", event("receive", "verified", 0, ""), Outcome::CheckFailed},
        {"supplier named by spaces", supplier("   "), Outcome::CheckFailed},
        {"supplier with an empty phone",
         [](AppDatabase& db) {
           SuppliersCompanion c = SuppliersCompanion::insert(testId(978), "Delta", kNow, kNow);
           // An empty QString counts here as text that is too short and not as NULL, so the write
           // stops before SQL. A caller with no phone number should leave the field unset, as the
           // defaults test does.
           c.phone = QString();
           db.suppliers().insert(c);
         },
         Outcome::BeforeSql},
    });
  });
}

// Inserts rows through the builders that take just the required columns and reads back the others.
// It covers the link between the two layers: a field left unset must be left to the table, so that
// the schema's own default applies.
TEST_F(SalesTables, RowsWrittenWithTheRequiredColumnsTakeTheirDefaults) {
  sync([](AppDatabase& d) {
    // The values are listed in the same order as the column names in the text before them, so the
    // two must be edited together. SqlValue() stands for NULL, the result for a nullable column
    // without a default. In the customers entry, for example, tier is read back as "regular" and
    // credit_terms_days as NULL.
    testing::expectDefaults(
        d, {
               {"customers",
                [](AppDatabase& db) { db.customers().insert(CustomersCompanion::insert(testId(980), "Sara", kNow, kNow)); },
                "total_visits, total_spent, tier, vip_discount_percent, credit_enabled, credit_limit, "
                "credit_terms_days, is_deleted, merged_into_id",
                {0, 0, "regular", 0.0, 0, 0, SqlValue(), 0, SqlValue()}},
               {"products",
                [](AppDatabase& db) {
                  // The stock columns start out consistent with each other: quantity 0, inventory
                  // value 0 and valuation status "empty". The reorder level starts at 10 and not
                  // at 0.
                  db.products().insert(ProductsCompanion::insert(testId(981), "Chips", "c", 700, 400, kNow, kNow));
                },
                "quantity, inventory_value_total, inventory_valuation_status, reorder_level, unit, is_active, "
                "is_deleted, barcode",
                {0, 0, "empty", 10, "piece", 1, 0, SqlValue()}},
               {"transactions",
                [](AppDatabase& db) { db.transactions().insert(transaction(testId(982), "expense", "cash")); },
                "discount, tax, is_deleted, idempotency_key, synced_at", {0, 0, 0, SqlValue(), SqlValue()}},
               {"transaction_items",
                [](AppDatabase& db) {
                  // The unknown cost is read back as NULL, which keeps "no cost recorded" distinct
                  // from a cost of 0. The total of 3000 is supplied by the caller as 2 x 1500;
                  // this table has no check that compares it with quantity and unit price.
                  db.transactionItems().insert(
                      TransactionItemsCompanion::insert(testId(983), kSale, kProduct, "Cola", 2, 1500, 3000, kNow));
                },
                "discount, tax, total_cost_snapshot, cost_basis", {0, 0, SqlValue(), SqlValue()}},
               {"cafeteria_orders",
                [](AppDatabase& db) {
                  db.cafeteriaOrders().insert(CafeteriaOrdersCompanion::insert(testId(984), 1500, "pending", kUser, kNow, kNow));
                },
                "session_id, customer_name, completed_at, is_deleted", {SqlValue(), SqlValue(), SqlValue(), 0}},
               {"package_definitions",
                [](AppDatabase& db) {
                  db.packageDefinitions().insert(
                      PackageDefinitionsCompanion::insert(testId(985), "ساعة", kPlan, 60, 4000, kNow, kNow));
                },
                "is_active, validity_days", {1, SqlValue()}},
               {"loyalty_entries",
                [](AppDatabase& db) {
                  db.loyaltyEntries().insert(LoyaltyEntriesCompanion::insert(testId(986), kCustomer, "earn", 3, "k", kNow));
                },
                "money_basis, rate_points_per_unit, transaction_id", {0, SqlValue(), SqlValue()}},
               {"purchase_invoice_lines",
                [](AppDatabase& db) {
                  // The line's foreign key needs this product to exist first, and a product of its
                  // own avoids a clash with another line on the same invoice.
                  db.products().insert(ProductsCompanion::insert(testId(987), "Tea", "c", 500, 200, kNow, kNow));
                  db.purchaseInvoiceLines().insert(
                      PurchaseInvoiceLinesCompanion::insert(testId(988), kInvoice, testId(987), 4, 200));
                },
                "received_qty", {0}},
               {"suppliers",
                [](AppDatabase& db) { db.suppliers().insert(SuppliersCompanion::insert(testId(989), "Delta", kNow, kNow)); },
                "is_active, is_deleted, phone", {1, 0, SqlValue()}},
               {"categories",
                [](AppDatabase& db) { db.categories().insert(CategoriesCompanion::insert("snacks", "سناكس", kNow, kNow)); },
                "is_active, is_deleted, description", {1, 0, SqlValue()}},
           });
  });
}

// Calls the validators directly and needs no database: they take a record and return a report. The
// flag passed to them is true for an insert, where required columns must be present, and false for
// an update, where they may be missing.
TEST(SalesValidation, LengthBoundsAndRequiredColumnsAreCheckedBeforeAWrite) {
  const DateTime now = DateTime::local(2024, 6, 3, 14, 20);
  const QString id36 = testId(1);
  // Makes a string of exactly n characters, so the cases can sit right at a limit, such as 200 and
  // 201 or 100 and 101.
  const auto text = [](int n) { return QString(n, QLatin1Char('x')); };
  // The short text is in the product id's position, and the ids before it have the full 36
  // characters, so that the product id is the column to be reported.
  TransactionItemsCompanion shortProduct = TransactionItemsCompanion::insert(id36, id36, text(35), "Cola", 1, 1, 1, now);
  TransactionItemsCompanion longName = TransactionItemsCompanion::insert(id36, id36, id36, text(201), 1, 1, 1, now);
  TransactionItemsCompanion fullName = TransactionItemsCompanion::insert(id36, id36, id36, text(200), 1, 1, 1, now);
  CafeteriaOrdersCompanion blankName = CafeteriaOrdersCompanion::insert(id36, 1, "pending", id36, now, now);
  blankName.customerName = QString();
  CustomerPackagesCompanion noStatus =
      CustomerPackagesCompanion::insert(id36, id36, id36, "", id36, "", 1, 0, id36, "active", now, now);
  // The insert builder requires a status, so the record is built complete and the value is then
  // taken out. The same record serves twice below: as an insert it lacks a required column, and as
  // an update it merely leaves the status unchanged.
  noStatus.status = Value<QString>::absent();
  LoyaltyEntriesCompanion longCustomer = LoyaltyEntriesCompanion::insert(id36, text(37), "earn", 1, "k", now);
  // The id of 100 characters and the one-letter supplier are meant to pass, which shows that the
  // 36-character rule of the sales tables does not hold for these columns. The empty reference set
  // next is what gets reported.
  PurchaseInvoicesCompanion emptyReference = PurchaseInvoicesCompanion::insert(text(100), "s", "open", "k", "system", now, now);
  emptyReference.reference = QString();
  ProductsCompanion emptyBarcode = ProductsCompanion::insert("p", "Cola", "c", 1, 1, now, now);
  emptyBarcode.barcode = QString();
  ProductsCompanion nullDeleted = ProductsCompanion::insert("p", "Cola", "c", 1, 1, now, now);
  // Works on the column values beneath the record in order to write NULL into a column that does
  // not allow it. Leaving is_deleted out is fine because the table has a default, but an explicit
  // NULL does not fall back on that default.
  ColumnValues nullIsDeleted = companionColumns(nullDeleted);
  // The column is looked up by its SQL name, is_deleted, while the report refers to it as
  // isDeleted. The expected names in the list below follow the second form.
  nullIsDeleted.add(Products::definition().columnIndex(u"is_deleted"), SqlValue());
  // Each entry holds a label, the report, the column expected in it and the message. Two null
  // pointers mean that nothing should be reported, which is how the values exactly at a limit are
  // confirmed: a 200-character name and a 100-character request id pass, while one character more
  // does not.
  testing::expectReports({
      {"product id of 35 on a sale line", TransactionItems::validateIntegrity(shortProduct, true), "productId",
       "Must at least be 36 characters long."},
      {"product name of 201", TransactionItems::validateIntegrity(longName, true), "productName",
       "Must at most be 200 characters long."},
      {"product name of 200", TransactionItems::validateIntegrity(fullName, true), nullptr, nullptr},
      {"empty walk-in name", CafeteriaOrders::validateIntegrity(blankName, true), "customerName",
       "Must at least be 1 characters long."},
      {"package without a status", CustomerPackages::validateIntegrity(noStatus, true), "status",
       "This value was required, but isn't present"},
      {"the same record as an update", CustomerPackages::validateIntegrity(noStatus, false), nullptr, nullptr},
      {"loyalty customer of 37", LoyaltyEntries::validateIntegrity(longCustomer, true), "customerId",
       "Must at most be 36 characters long."},
      {"empty invoice reference", PurchaseInvoices::validateIntegrity(emptyReference, true), "reference",
       "Must at least be 1 characters long."},
      {"empty barcode", Products::validateIntegrity(emptyBarcode, true), "barcode",
       "Must at least be 1 characters long."},
      {"is_deleted written as NULL", validateColumns(Products::definition(), nullIsDeleted, true), "isDeleted",
       "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted."},
      {"request id of 101",
       InventoryValueEvents::validateIntegrity(
           InventoryValueEventsCompanion::insert(text(101), "p", "receive", 0, 1, 0, 1, 0, "empty", "verified", "f", now),
           true),
       "requestId", "Must at most be 100 characters long."},
      {"request id of 100",
       InventoryValueEvents::validateIntegrity(
           InventoryValueEventsCompanion::insert(text(100), "p", "receive", 0, 1, 0, 1, 0, "empty", "verified", "f", now),
           true),
       nullptr, nullptr},
  });
}

}  // namespace
}  // namespace orvanta
