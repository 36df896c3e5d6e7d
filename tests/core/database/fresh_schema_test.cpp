/*
 * Checks what a newly created database file holds, and that seeding and guard creation can be
 * repeated on it. The tests open an AppDatabase in a temporary folder and pass a function to
 * onWorker, which runs it with the database as argument. Expected names stand in ordered lists
 * that are compared with what schemaNames reads back, while schemaTexts also takes the SQL, so
 * that a state can be compared with the one before it. The last test instead opens one file
 * several times and edits it in between with executeOnFile, since there the seeding done by an
 * open is the subject.
 */
#include "core/database/app_database.h"
#include "core/database/built_in_rows.h"
#include "core/database/guard_triggers.h"
#include "core/database/sqlite/sqlite_connection.h"

#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace orvanta {
namespace {

using testing::executeOnFile;
using testing::onWorker;
using testing::TempDataFolder;

// Compared as a whole list, so order counts as much as content: a new table has to be entered at
// the position where it is created, and a swapped pair fails just like a missing name.
const QStringList kTables = {
    "activities", "pricing_plans", "resources", "customers", "users", "reservations", "customer_memberships",
    "sessions", "products", "categories", "shifts", "transactions", "transaction_items", "transaction_tenders",
    "audit_logs", "inventory_movements", "inventory_value_events", "cafeteria_orders", "cafeteria_order_items",
    "customer_merges", "settings", "iot_devices", "print_jobs", "report_schedules", "report_delivery_outbox",
    "tournaments", "tournament_participants", "tournament_matches", "resource_pricing_options", "loyalty_entries",
    "package_definitions", "customer_packages", "package_entries", "user_permission_grants", "suppliers",
    "purchase_invoices", "purchase_invoice_lines", "purchase_receipts", "purchase_receipt_lines",
    "supplier_payments"};

// The declared indexes, then the two the guard groups lay, then the partial unique indexes, then
// the ones laid at every open.
const QStringList kIndexes = {
    "idx_resources_category", "idx_resources_status", "idx_sessions_resource", "idx_sessions_status",
    "idx_sessions_start", "idx_sessions_synced", "idx_products_category", "idx_products_barcode",
    "idx_products_quantity", "idx_transactions_type", "idx_transactions_employee", "idx_transactions_created",
    "idx_transactions_synced", "idx_transactions_customer", "idx_transactions_idempotency_key",
    "idx_transaction_tenders_transaction", "idx_audit_user", "idx_audit_action", "idx_audit_created",
    "idx_audit_synced", "idx_inventory_product", "idx_inventory_type", "idx_inventory_created",
    "idx_inventory_value_events_product", "idx_customer_memberships_customer", "idx_iot_resource", "idx_iot_mac",
    "idx_loyalty_entries_customer", "idx_loyalty_entries_idempotency", "idx_customer_packages_customer",
    "idx_package_entries_package", "idx_package_entries_idempotency", "idx_purchase_invoices_supplier",
    "idx_purchase_invoice_lines_invoice", "idx_purchase_receipts_invoice", "idx_purchase_receipt_lines_receipt",
    "idx_purchase_receipt_lines_invoice_line", "idx_supplier_payments_supplier",
    // guard groups
    "idx_customers_merged_into", "idx_suppliers_active_name",
    // partial unique indexes
    "idx_sessions_one_active", "idx_sessions_reservation", "idx_activities_active_name",
    // laid at every open
    "idx_suppliers_active_name_folded", "idx_activities_active_name_folded", "idx_resources_active_name_folded",
    "idx_tournament_participants_active_name_folded", "idx_print_jobs_source", "idx_transactions_created_instant", "idx_sessions_end_instant",
    "idx_transactions_session", "idx_transactions_original_sale", "idx_transaction_items_transaction",
    "idx_transaction_items_original_item", "idx_inventory_movements_reference", "idx_products_barcode_nocase",
    "idx_cafeteria_orders_session", "idx_cafeteria_orders_completed_instant", "idx_cafeteria_order_items_order",
    "idx_loyalty_entries_transaction",
    "idx_loyalty_entries_session", "idx_package_entries_transaction", "idx_package_entries_session",
    "idx_package_entries_created_instant", "idx_loyalty_entries_created_instant", "idx_audit_logs_created_instant"};

// The names run parallel to the guard calls in TheGuardGroupsCanRunAgainWithoutChangingTheSchema:
// customer merges, memberships, cost snapshots, stock values and movements, then purchasing.
// Moving a group in the creation code means moving its names here too.
const QStringList kTriggers = {
    "customer_merges_no_update", "customer_merges_no_delete", "customer_memberships_immutable",
    "customer_memberships_no_delete", "transaction_items_cost_snapshot_insert",
    "transaction_items_cost_snapshot_immutable", "cafeteria_order_items_cost_snapshot_insert",
    "cafeteria_order_items_cost_snapshot_immutable", "products_inventory_value_insert",
    "products_inventory_value_update", "inventory_value_events_immutable_update",
    "inventory_value_events_immutable_delete", "inventory_value_events_insert_collision",
    "inventory_movements_financial_update", "inventory_movements_financial_delete",
    "inventory_movements_financial_insert_collision", "purchase_receipts_no_update", "purchase_receipts_no_delete",
    "purchase_receipt_lines_no_update", "purchase_receipt_lines_no_delete", "supplier_payments_no_update",
    "supplier_payments_no_delete"};

// Names of one kind of schema object in the order they were created; SQLite's own automatic
// indexes (no SQL text) are left out.
QStringList schemaNames(AppDatabase& d, const char* type) {
  // Rowid order in sqlite_master stands for creation order here. An object that is dropped and
  // laid again gets a new row there, so its name can move in the result even when its SQL is the
  // same.
  QStringList names;
  for (const SqlRow& row :
       d.select("SELECT name FROM sqlite_master WHERE type = ? AND sql IS NOT NULL ORDER BY rowid", {type})) {
    names << row.at(0).toText();
  }
  return names;
}

// Every schema object as "type name: sql", in creation order.
QStringList schemaTexts(AppDatabase& d) {
  // Unlike schemaNames, this keeps the automatic indexes, whose sql column is NULL. The column
  // goes through toDebugString, so a NULL gets a text form as well and each object contributes one
  // entry.
  QStringList texts;
  for (const SqlRow& row : d.select("SELECT type, name, sql FROM sqlite_master ORDER BY rowid")) {
    texts << row.at(0).toText() + " " + row.at(1).toText() + ": " + row.at(2).toDebugString();
  }
  return texts;
}

// Has the signature onWorker expects, so it can be passed by name as well as called. Rowid order
// makes the result repeatable, which the list comparisons in the reopening test need.
QStringList categoryIds(AppDatabase& d) {
  QStringList ids;
  for (const SqlRow& row : d.select("SELECT id FROM categories ORDER BY rowid")) ids << row.at(0).toText();
  return ids;
}

// Guards against drift in both directions: an object that is missing, and one that was added
// without being entered in the lists above.
TEST(FreshSchema, HoldsExactlyEveryTableIndexAndTriggerInCreationOrder) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    // Pins the version number a new file is stamped with, so raising it calls for a deliberate
    // change here, along with the lists if objects came with it.
    EXPECT_EQ(d.userVersion(), 30);
    EXPECT_EQ(schemaNames(d, "table"), kTables);
    EXPECT_EQ(schemaNames(d, "index"), kIndexes);
    EXPECT_EQ(schemaNames(d, "trigger"), kTriggers);
    EXPECT_TRUE(schemaNames(d, "view").isEmpty());
    // A sound file makes integrity_check return the single row "ok", whereas foreign_key_check
    // returns one row for each broken reference and so must return none.
    EXPECT_EQ(d.selectOne("PRAGMA integrity_check")->at(0).toText(), "ok");
    EXPECT_TRUE(d.select("PRAGMA foreign_key_check").empty());
    // SQLite keeps this switch per connection and not in the file, so the value 1 shows that
    // opening the database turned enforcement on.
    EXPECT_EQ(d.selectOne("PRAGMA foreign_keys")->at(0).toInt(), 1);
  });
}

TEST(FreshSchema, IsSeededWithTheBuiltInActivitiesAndOnlyTheDefaultCategory) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    // The fifth column is a comparison made in SQL: it yields 1 when both timestamps are equal,
    // which is how a row that was never updated since seeding looks.
    const auto activities =
        d.select("SELECT id, name, sort_order, is_archived, created_at = updated_at FROM activities ORDER BY id");
    ASSERT_EQ(activities.size(), 4U);  // the catch-all is made by the upgrade only when needed
    // Rows sorted by id are paired with builtInActivities() by position, so that list has to be in
    // id order too. The size is asserted first, which ends the lambda before a wrong count could
    // lead to reading past an end.
    for (size_t i = 0; i < activities.size(); ++i) {
      const BuiltInActivity& expected = builtInActivities()[i];
      EXPECT_EQ(activities[i].at(0).toText(), expected.id);
      EXPECT_EQ(activities[i].at(1).toText(), expected.name);
      EXPECT_EQ(activities[i].at(2).toInt(), expected.sortOrder);
      EXPECT_EQ(activities[i].at(3).toInt(), 0);
      EXPECT_EQ(activities[i].at(4).toInt(), 1);
    }

    // Columns are read by their position in this SELECT, so adding or moving one shifts the checks
    // below. The icon name and the sync time must be NULL, not an empty text.
    const auto category = d.select(
        "SELECT id, name, description, icon_name, is_active, synced_at, is_deleted, created_at FROM categories");
    ASSERT_EQ(category.size(), 1U);
    EXPECT_EQ(category[0].at(0).toText(), "00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(category[0].at(1).toText(), "عام");
    EXPECT_EQ(category[0].at(2).toText(), "الفئة الافتراضية للمنتجات");
    EXPECT_TRUE(category[0].at(3).isNull());
    EXPECT_EQ(category[0].at(4).toInt(), 1);
    EXPECT_TRUE(category[0].at(5).isNull());
    EXPECT_EQ(category[0].at(6).toInt(), 0);
    EXPECT_FALSE(category[0].at(7).toDateTime().isUtc());
  });
}

// Seeding overwrites the name and sort order of a built-in activity but respects the user's choice
// to archive it.
TEST(FreshSchema, SeedingAgainRestoresABuiltInActivityAndKeepsItArchived) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    // The second built-in entry is damaged in three columns. After seeding, the sort order has
    // gone from 5 back to 20 and the name is the built-in one, while is_archived is still 1. The
    // count of 4 shows that the row was repaired in place and not added a second time.
    const QString billiards = builtInActivities()[1].id;
    d.execute("UPDATE activities SET name = 'Snooker', sort_order = 5, is_archived = 1 WHERE id = ?", {billiards});
    seedBuiltInActivities(d);
    const auto row = d.selectOne("SELECT name, sort_order, is_archived FROM activities WHERE id = ?", {billiards});
    EXPECT_EQ(row->at(0).toText(), "بلياردو");
    EXPECT_EQ(row->at(1).toInt(), 20);
    EXPECT_EQ(row->at(2).toInt(), 1);
    EXPECT_EQ(d.selectOne("SELECT COUNT(*) FROM activities")->at(0).toInt(), 4);
  });
}

// Compares full SQL text and order, so a guard that is laid again with different wording, or that
// ends up in another place, fails even if its name is unchanged.
TEST(FreshSchema, TheGuardGroupsCanRunAgainWithoutChangingTheSchema) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    const QStringList before = schemaTexts(d);
    // All six groups run inside one transaction, and the comparison is made after it has ended.
    d.transaction([&] {
      createCustomerMergeGuards(d);
      createMembershipGuards(d);
      createCostSnapshotGuards(d);
      createInventoryValueGuards(d);
      createInventoryAppendOnlyGuards(d);
      createPurchasingGuards(d);
    });
    EXPECT_EQ(schemaTexts(d), before);
  });
}

TEST(FreshSchema, AnOpenSeedsTheDefaultCategoryOnlyIntoAnEmptyTable) {
  TempDataFolder folder;
  const QString defaultId = QString::fromLatin1(kDefaultCategoryId);
  // The database handle is local to the lambda, so each call opens the file anew and lets go of it
  // on return, after the ids have been read. The steps between calls therefore edit a file that
  // this test no longer holds open, and the next call goes through the opening code again.
  const auto reopen = [&] {
    auto db = folder.openDatabase();
    return onWorker(*db, categoryIds);
  };
  // The first call also creates the file, so this is the seeding of a brand-new database.
  EXPECT_EQ(reopen(), QStringList{defaultId});
  EXPECT_EQ(reopen(), QStringList{defaultId});  // opening again seeds nothing more

  // With the table emptied behind the application's back, the next open finds no category and puts
  // the default one in again.
  executeOnFile(folder.databasePath(), "DELETE FROM categories;");
  EXPECT_EQ(reopen(), QStringList{defaultId});

  // A soft-deleted row still counts as a row: nothing is seeded beside it.
  executeOnFile(folder.databasePath(),
                "DELETE FROM categories; INSERT INTO categories (id, name, is_deleted, created_at, updated_at) "
                "VALUES ('c1', 'old', 1, '2024-01-01T00:00:00.000Z', '2024-01-01T00:00:00.000Z');");
  // The default id must be absent here, which shows that the check counts rows without looking at
  // is_deleted. Code that lists categories can therefore meet a table with no live row in it.
  EXPECT_EQ(reopen(), QStringList{"c1"});
}

}  // namespace
}  // namespace orvanta
