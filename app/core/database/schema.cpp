/*
 * Holds the lists of tables and indexes that make up the database and turns them into a working
 * one. createFreshSchema builds an empty database in a fixed order: tables, indexes, guards,
 * partial unique indexes, then the first rows. prepareOnOpen works on a database whose tables
 * already exist and adds what may be absent, so it can run again without harm to what is there.
 * The lists are built once, on first use, and handed out by reference, so both paths and other
 * callers read the same definitions.
 */
#include "core/database/schema.h"

#include "core/database/app_database.h"
#include "core/database/built_in_rows.h"
#include "core/database/folded_name_keys.h"
#include "core/database/guard_triggers.h"
#include "core/database/tables/activities_table.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/cafeteria_order_items_table.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/customer_memberships_table.h"
#include "core/database/tables/customer_merges_table.h"
#include "core/database/tables/customer_packages_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/inventory_value_events_table.h"
#include "core/database/tables/iot_devices_table.h"
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/tables/package_definitions_table.h"
#include "core/database/tables/package_entries_table.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/database/tables/print_jobs_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/purchase_invoice_lines_table.h"
#include "core/database/tables/purchase_invoices_table.h"
#include "core/database/tables/purchase_receipt_lines_table.h"
#include "core/database/tables/purchase_receipts_table.h"
#include "core/database/tables/report_delivery_outbox_table.h"
#include "core/database/tables/report_schedules_table.h"
#include "core/database/tables/reservations_table.h"
#include "core/database/tables/resource_pricing_options_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/supplier_payments_table.h"
#include "core/database/tables/suppliers_table.h"
#include "core/database/tables/tournament_matches_table.h"
#include "core/database/tables/tournament_participants_table.h"
#include "core/database/tables/tournaments_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transaction_tenders_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/database/tables/users_table.h"
#include "core/utils/logger.h"

#include <stdexcept>
#include <string>
#include <string_view>

namespace orvanta {

// The numbers are the entities' fixed positions in the schema list: tables, then indexes.
const std::vector<const TableDef*>& schemaTables() {
  // Holds the addresses of the definitions, not copies, so each definition() has to return a
  // reference to an object that outlives this list. The list is filled on the first call and stays
  // for the life of the process, which keeps the returned reference valid. createFreshSchema
  // creates the tables in this order. A table inserted in the middle shifts the position of each
  // later table and of the indexes, whose numbering goes on from 40 to 41.
  static const std::vector<const TableDef*> tables = {
      &Activities::definition(),              // 1
      &PricingPlans::definition(),            // 2
      &Resources::definition(),               // 3
      &Customers::definition(),               // 4
      &Users::definition(),                   // 5
      &Reservations::definition(),            // 6
      &CustomerMemberships::definition(),     // 7
      &Sessions::definition(),                // 8
      &Products::definition(),                // 9
      &Categories::definition(),              // 10
      &Shifts::definition(),                  // 11
      &Transactions::definition(),            // 12
      &TransactionItems::definition(),        // 13
      &TransactionTenders::definition(),      // 14
      &AuditLogs::definition(),               // 15
      &InventoryMovements::definition(),      // 16
      &InventoryValueEvents::definition(),    // 17
      &CafeteriaOrders::definition(),         // 18
      &CafeteriaOrderItems::definition(),     // 19
      &CustomerMerges::definition(),          // 20
      &Settings::definition(),                // 21
      &IotDevices::definition(),              // 22
      &PrintJobs::definition(),               // 23
      &ReportSchedules::definition(),         // 24
      &ReportDeliveryOutbox::definition(),    // 25
      &Tournaments::definition(),             // 26
      &TournamentParticipants::definition(),  // 27
      &TournamentMatches::definition(),       // 28
      &ResourcePricingOptions::definition(),  // 29
      &LoyaltyEntries::definition(),          // 30
      &PackageDefinitions::definition(),      // 31
      &CustomerPackages::definition(),        // 32
      &PackageEntries::definition(),          // 33
      &UserPermissionGrants::definition(),    // 34
      &Suppliers::definition(),               // 35
      &PurchaseInvoices::definition(),        // 36
      &PurchaseInvoiceLines::definition(),    // 37
      &PurchaseReceipts::definition(),        // 38
      &PurchaseReceiptLines::definition(),    // 39
      &SupplierPayments::definition(),        // 40
  };
  return tables;
}

// These indexes are created only by createFreshSchema. Their statements have no IF NOT EXISTS, so
// running one against a database that already has the index fails, which is why prepareOnOpen
// keeps its own list instead of walking this one. An index added here alone therefore reaches new
// databases but not existing ones.
const std::vector<SchemaIndex>& schemaIndexes() {
  // The unique indexes on idempotency_key make the database itself refuse a second row with the
  // same key, even if a caller's own lookup missed the first. SQLite treats NULLs as distinct in a
  // unique index, so they allow many rows without a key. The other indexes only speed up lookups:
  // two products with one barcode, or two devices with one MAC address, are not refused by them.
  // The column named action is quoted because ACTION is also an SQL keyword.
  static const std::vector<SchemaIndex> indexes = {
      {"idxResourcesCategory",
       "CREATE INDEX idx_resources_category ON resources (category)"},  // 41
      {"idxResourcesStatus",
       "CREATE INDEX idx_resources_status ON resources (status)"},  // 42
      {"idxSessionsResource",
       "CREATE INDEX idx_sessions_resource ON sessions (resource_id)"},  // 43
      {"idxSessionsStatus",
       "CREATE INDEX idx_sessions_status ON sessions (status)"},  // 44
      {"idxSessionsStart",
       "CREATE INDEX idx_sessions_start ON sessions (start_time)"},  // 45
      {"idxSessionsSynced",
       "CREATE INDEX idx_sessions_synced ON sessions (synced_at)"},  // 46
      {"idxProductsCategory",
       "CREATE INDEX idx_products_category ON products (category_id)"},  // 47
      {"idxProductsBarcode",
       "CREATE INDEX idx_products_barcode ON products (barcode)"},  // 48
      {"idxProductsQuantity",
       "CREATE INDEX idx_products_quantity ON products (quantity)"},  // 49
      {"idxTransactionsType",
       "CREATE INDEX idx_transactions_type ON transactions (type)"},  // 50
      {"idxTransactionsEmployee",
       "CREATE INDEX idx_transactions_employee ON transactions (employee_id)"},  // 51
      {"idxTransactionsCreated",
       "CREATE INDEX idx_transactions_created ON transactions (created_at)"},  // 52
      {"idxTransactionsSynced",
       "CREATE INDEX idx_transactions_synced ON transactions (synced_at)"},  // 53
      {"idxTransactionsCustomer",
       "CREATE INDEX idx_transactions_customer ON transactions (customer_id)"},  // 54
      {"idxTransactionsIdempotencyKey",
       "CREATE UNIQUE INDEX idx_transactions_idempotency_key ON transactions (idempotency_key)"},  // 55
      {"idxTransactionTendersTransaction",
       "CREATE INDEX idx_transaction_tenders_transaction ON transaction_tenders (transaction_id)"},  // 56
      {"idxAuditUser",
       "CREATE INDEX idx_audit_user ON audit_logs (user_id)"},  // 57
      {"idxAuditAction",
       "CREATE INDEX idx_audit_action ON audit_logs (\"action\")"},  // 58
      {"idxAuditCreated",
       "CREATE INDEX idx_audit_created ON audit_logs (created_at)"},  // 59
      {"idxAuditSynced",
       "CREATE INDEX idx_audit_synced ON audit_logs (synced_at)"},  // 60
      {"idxInventoryProduct",
       "CREATE INDEX idx_inventory_product ON inventory_movements (product_id)"},  // 61
      {"idxInventoryType",
       "CREATE INDEX idx_inventory_type ON inventory_movements (type)"},  // 62
      {"idxInventoryCreated",
       "CREATE INDEX idx_inventory_created ON inventory_movements (created_at)"},  // 63
      {"idxInventoryValueEventsProduct",
       "CREATE INDEX idx_inventory_value_events_product ON inventory_value_events (product_id)"},  // 64
      {"idxCustomerMembershipsCustomer",
       "CREATE INDEX idx_customer_memberships_customer ON customer_memberships (customer_id)"},  // 65
      {"idxIotResource",
       "CREATE INDEX idx_iot_resource ON iot_devices (resource_id)"},  // 66
      {"idxIotMac",
       "CREATE INDEX idx_iot_mac ON iot_devices (mac_address)"},  // 67
      {"idxLoyaltyEntriesCustomer",
       "CREATE INDEX idx_loyalty_entries_customer ON loyalty_entries (customer_id)"},  // 68
      {"idxLoyaltyEntriesIdempotency",
       "CREATE UNIQUE INDEX idx_loyalty_entries_idempotency ON loyalty_entries (idempotency_key)"},  // 69
      {"idxCustomerPackagesCustomer",
       "CREATE INDEX idx_customer_packages_customer ON customer_packages (customer_id)"},  // 70
      {"idxPackageEntriesPackage",
       "CREATE INDEX idx_package_entries_package ON package_entries (customer_package_id)"},  // 71
      {"idxPackageEntriesIdempotency",
       "CREATE UNIQUE INDEX idx_package_entries_idempotency ON package_entries (idempotency_key)"},  // 72
      {"idxPurchaseInvoicesSupplier",
       "CREATE INDEX idx_purchase_invoices_supplier ON purchase_invoices (supplier_id)"},  // 73
      {"idxPurchaseInvoiceLinesInvoice",
       "CREATE INDEX idx_purchase_invoice_lines_invoice ON purchase_invoice_lines (invoice_id)"},  // 74
      {"idxPurchaseReceiptsInvoice",
       "CREATE INDEX idx_purchase_receipts_invoice ON purchase_receipts (invoice_id)"},  // 75
      {"idxPurchaseReceiptLinesReceipt",
       "CREATE INDEX idx_purchase_receipt_lines_receipt ON purchase_receipt_lines (receipt_id)"},  // 76
      {"idxPurchaseReceiptLinesInvoiceLine",
       "CREATE INDEX idx_purchase_receipt_lines_invoice_line ON purchase_receipt_lines (invoice_line_id)"},  // 77
      {"idxSupplierPaymentsSupplier",
       "CREATE INDEX idx_supplier_payments_supplier ON supplier_payments (supplier_id)"},  // 78
  };
  return indexes;
}

// Kept apart from schemaIndexes because these are bare statements with no entity name or position
// number. createFreshSchema runs them after the guards and before it seeds any row, so the seeded
// rows are already held to them.
const std::vector<const char*>& partialUniqueIndexes() {
  static const std::vector<const char*> statements = {
      kCreateIdxSessionsOneActive,
      kCreateIdxSessionsReservation,
      kCreateIdxActivitiesActiveName,
  };
  return statements;
}

// Each entry names a table, the condition that makes a row count, an optional column that narrows
// the scope, and the unique index that enforces it. The condition and the column are repeated
// inside the index statement, so a change to one has to be made in the other as well.
// createFreshSchema does not walk this list itself.
const std::vector<FoldedNameScope>& foldedNameScopes() {
  // Rows outside the WHERE condition are not in the index, so an archived activity does not block
  // a new one with the same folded name. Two active activities with equal name_folded are refused.
  // For participants the index leads with tournament_id: the same folded name may be active in
  // tournaments 1 and 2, but not twice in tournament 1.
  static const std::vector<FoldedNameScope> scopes = {
      {"suppliers", "is_deleted = 0", nullptr,
       "CREATE UNIQUE INDEX IF NOT EXISTS idx_suppliers_active_name_folded ON suppliers(name_folded) "
       "WHERE is_deleted = 0"},
      {"activities", "is_archived = 0", nullptr,
       "CREATE UNIQUE INDEX IF NOT EXISTS idx_activities_active_name_folded ON activities(name_folded) "
       "WHERE is_archived = 0"},
      {"resources", "is_deleted = 0", nullptr,
       "CREATE UNIQUE INDEX IF NOT EXISTS idx_resources_active_name_folded ON resources(name_folded) "
       "WHERE is_deleted = 0"},
      {"tournament_participants", "status = 'active'", "tournament_id",
       "CREATE UNIQUE INDEX IF NOT EXISTS idx_tournament_participants_active_name_folded ON "
       "tournament_participants(tournament_id, name_folded) WHERE status = 'active'"},
  };
  return scopes;
}

// Finds the entry by walking the short list. The returned reference points into the static list,
// so it stays valid after the call.
const FoldedNameScope& foldedNameScope(const char* table) {
  for (const FoldedNameScope& scope : foldedNameScopes()) {
    // The string_view makes this a comparison of text; comparing two const char* values would
    // compare addresses. Letter case counts, so "Suppliers" finds nothing.
    if (std::string_view(scope.table) == table) return scope;
  }
  // An unknown table is a mistake in the calling code, not a condition of the data, hence
  // logic_error, which runRepositoryOperation does not turn into a failure.
  throw std::logic_error(std::string("No folded-name scope for the table ") + table);
}

// Expects a database without these tables and indexes, because the index statements fail on a name
// already taken. The order matters: SQLite refuses an index on a table that does not exist, so the
// tables come first, and the seeded rows come last because they need the tables and should meet
// the constraints like any later row.
void createFreshSchema(AppDatabase& db) {
  for (const TableDef* table : schemaTables()) db.execute(table->createStatement().toStdString());
  // Only the SQL text is used here; the entity name in each entry plays no part in creating the
  // index.
  for (const SchemaIndex& index : schemaIndexes()) db.execute(index.sql);
  // The guards go in after the tables and before the seeding calls, so the first rows are written
  // with them in place.
  createCustomerMergeGuards(db);
  createMembershipGuards(db);
  createCostSnapshotGuards(db);
  createInventoryValueGuards(db);
  createInventoryAppendOnlyGuards(db);
  createPurchasingGuards(db);
  for (const char* statement : partialUniqueIndexes()) db.execute(statement);
  seedBuiltInActivities(db);
  insertDefaultCategory(db);
}

// Needs the tables to exist, so on a new database it belongs after createFreshSchema. Its own
// index statements all carry IF NOT EXISTS, so on a database prepared before they change nothing,
// and an older one gains the indexes it lacks. This is the place for an index that existing
// databases must receive too.
void prepareOnOpen(AppDatabase& db) {
  ensureFoldedNameKeys(db);
  // The print queue finds a sale's or a return's earlier receipt job by its source.
  db.execute("CREATE INDEX IF NOT EXISTS idx_print_jobs_source ON print_jobs(source_type, source_id)");
  // The money ledgers select rows by the instant they denote (julianday of the stored text, the
  // very expression of their windows) and reach the rows that belong to a row by its id.
  for (const char* statement : {
           "CREATE INDEX IF NOT EXISTS idx_transactions_created_instant ON transactions(julianday(created_at))",
           "CREATE INDEX IF NOT EXISTS idx_sessions_end_instant ON sessions(julianday(end_time))",
           "CREATE INDEX IF NOT EXISTS idx_transactions_session ON transactions(session_id)",
           "CREATE INDEX IF NOT EXISTS idx_transactions_original_sale ON transactions(original_sale_id)",
           "CREATE INDEX IF NOT EXISTS idx_transaction_items_transaction ON transaction_items(transaction_id)",
           // A return finds what earlier returns took back of a sold line.
           "CREATE INDEX IF NOT EXISTS idx_transaction_items_original_item ON transaction_items(original_item_id)",
           // The stock engine finds the movements a document already made (its replays).
           "CREATE INDEX IF NOT EXISTS idx_inventory_movements_reference ON inventory_movements(reference_id, reference_type)",
           // A barcode is looked up and checked for duplicates without regard to ASCII case.
           "CREATE INDEX IF NOT EXISTS idx_products_barcode_nocase ON products(barcode COLLATE NOCASE)",
           "CREATE INDEX IF NOT EXISTS idx_cafeteria_orders_session ON cafeteria_orders(session_id)",
           // Walk-in orders are counted by the instant they were completed.
           "CREATE INDEX IF NOT EXISTS idx_cafeteria_orders_completed_instant ON cafeteria_orders(julianday(completed_at))",
           "CREATE INDEX IF NOT EXISTS idx_cafeteria_order_items_order ON cafeteria_order_items(order_id)",
           "CREATE INDEX IF NOT EXISTS idx_loyalty_entries_transaction ON loyalty_entries(transaction_id)",
           "CREATE INDEX IF NOT EXISTS idx_loyalty_entries_session ON loyalty_entries(session_id)",
           "CREATE INDEX IF NOT EXISTS idx_package_entries_transaction ON package_entries(transaction_id)",
           "CREATE INDEX IF NOT EXISTS idx_package_entries_session ON package_entries(session_id)",
           "CREATE INDEX IF NOT EXISTS idx_package_entries_created_instant ON package_entries(julianday(created_at))",
           "CREATE INDEX IF NOT EXISTS idx_loyalty_entries_created_instant ON loyalty_entries(julianday(created_at))",
           // The audit browser pages newest first by instant, then id.
           "CREATE INDEX IF NOT EXISTS idx_audit_logs_created_instant ON audit_logs(julianday(created_at), id)",
       }) {
    // SQLite skips the statement when the index name is taken, without comparing definitions, so
    // changing a column or expression above has no effect where the old index exists unless it is
    // dropped or the new one gets another name. An expression index serves only queries that use
    // the same expression. Going by julianday matters because 12:00+02:00 and 10:00Z on one day
    // are the same instant, though their texts sort differently. Likewise the NOCASE index finds
    // "abc1" for "ABC1", which the plain barcode index cannot serve.
    db.execute(statement);
  }
  // Soft-deleted categories count: only a table with no row at all is seeded.
  if (!db.selectOne("SELECT 1 FROM categories LIMIT 1")) {
    // A database from createFreshSchema already has its default category and does not get here.
    // The branch is for a categories table that is entirely empty, and once the row is inserted
    // the next opening finds it and skips the seeding.
    Logger::info(QStringLiteral("No categories found, seeding default category"));
    insertDefaultCategory(db);
  }
}

}  // namespace orvanta
