#pragma once

namespace orvanta {

class AppDatabase;

// The SQL triggers (and the two indexes laid with them) that keep the money and stock ledgers
// honest whatever code writes to them. Each group issues CREATE ... IF NOT EXISTS statements
// only, so running it again on a file that has its objects changes nothing. A fresh file runs
// all six in the order below; the migration ladder runs each at the step that brings in its
// tables. Every group needs its tables to exist; a failing statement throws.

// customer_merges_no_update, customer_merges_no_delete, then idx_customers_merged_into.
void createCustomerMergeGuards(AppDatabase& db);
// customer_memberships_immutable, customer_memberships_no_delete.
void createMembershipGuards(AppDatabase& db);
// For transaction_items, then cafeteria_order_items: <table>_cost_snapshot_insert and
// <table>_cost_snapshot_immutable.
void createCostSnapshotGuards(AppDatabase& db);
// products_inventory_value_insert, products_inventory_value_update.
void createInventoryValueGuards(AppDatabase& db);
// The three inventory_value_events triggers (update, delete, insert collision), then the three
// inventory_movements triggers (update, delete, insert collision). The collision triggers skip a
// repeated row without an error: the writer sees it only as AppDatabase::changes() == 0.
void createInventoryAppendOnlyGuards(AppDatabase& db);
// idx_suppliers_active_name, then the update and delete guards of purchase_receipts,
// purchase_receipt_lines and supplier_payments.
void createPurchasingGuards(AppDatabase& db);

}  // namespace orvanta
