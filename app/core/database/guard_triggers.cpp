/*
 * Creates triggers and indexes that make SQLite itself enforce the rules on stored records,
 * whichever code writes to them. The tables must exist before these functions run. IF NOT EXISTS
 * makes each call repeatable, but it also leaves a trigger of the same name as it is, so editing a
 * body here does not change a file that already has that trigger. The guards abort the statement
 * with a message, except the two insert collision guards, which skip the row without an error.
 */
#include "core/database/guard_triggers.h"

#include "core/database/app_database.h"

#include <string>

namespace orvanta {

namespace {

// "BEFORE UPDATE" and "BEFORE DELETE" triggers that refuse every row, named <table>_no_update and
// <table>_no_delete.
void createNoChangeGuards(AppDatabase& db, const std::string& table, const std::string& message) {
  // The table name and message are pasted into the SQL text, so a message must not contain a
  // single quote.
  for (const std::string word : {"UPDATE", "DELETE"}) {
    const std::string lower = word == "UPDATE" ? "update" : "delete";
    db.execute("CREATE TRIGGER IF NOT EXISTS " + table + "_no_" + lower + " BEFORE " + word + " ON " + table +
               " BEGIN SELECT RAISE(ABORT, '" + message + "'); END");
  }
}

}  // namespace

void createCustomerMergeGuards(AppDatabase& db) {
  createNoChangeGuards(db, "customer_merges", "customer merge receipts are immutable");
  // Lets SQLite find the customers merged into a given one without scanning the table.
  db.execute("CREATE INDEX IF NOT EXISTS idx_customers_merged_into ON customers(merged_into_id)");
}

// Example: the update that first fills revoked_at passes, because OLD.revoked_at is still NULL; a
// later one that changes revoke_reason aborts.
void createMembershipGuards(AppDatabase& db) {
  // Terms never change; the revocation columns may be filled while revoked_at is NULL, then never
  // again (compared with IS NOT, so setting them back to NULL counts as a change).
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS customer_memberships_immutable BEFORE UPDATE ON customer_memberships "
      "WHEN OLD.customer_id != NEW.customer_id OR OLD.discount_percent != NEW.discount_percent "
      "OR OLD.starts_at != NEW.starts_at OR OLD.expires_at != NEW.expires_at OR OLD.created_by != NEW.created_by "
      "OR OLD.reason != NEW.reason OR OLD.created_at != NEW.created_at "
      "OR (OLD.revoked_at IS NOT NULL AND ( OLD.revoked_at IS NOT NEW.revoked_at "
      "OR OLD.revoked_by IS NOT NEW.revoked_by OR OLD.revoke_reason IS NOT NEW.revoke_reason)) "
      "BEGIN SELECT RAISE(ABORT, 'customer memberships are immutable'); END");
  // There is no WHEN clause, so even a revoked or expired membership cannot be deleted.
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS customer_memberships_no_delete BEFORE DELETE ON customer_memberships "
      "BEGIN SELECT RAISE(ABORT, 'customer memberships are immutable'); END");
}

// Cost and basis must be both present or both NULL: the != between the two IS NULL tests is true
// when exactly one is missing. The cost takes the sign of the quantity, so quantity -2 accepts
// -500 and refuses 500, while a cost of 0 passes with either sign.
void createCostSnapshotGuards(AppDatabase& db) {
  for (const std::string table : {"transaction_items", "cafeteria_order_items"}) {
    db.execute("CREATE TRIGGER IF NOT EXISTS " + table + "_cost_snapshot_insert BEFORE INSERT ON " + table +
               " WHEN (NEW.total_cost_snapshot IS NULL) != (NEW.cost_basis IS NULL) "
               "OR (NEW.total_cost_snapshot IS NOT NULL AND ((NEW.quantity >= 0 AND NEW.total_cost_snapshot < 0) "
               "OR (NEW.quantity < 0 AND NEW.total_cost_snapshot > 0))) "
               "BEGIN SELECT RAISE(ABORT, 'invalid cost snapshot pair'); END");
    // IS NOT treats NULL as an ordinary value, so filling in a missing snapshot later is refused
    // too. Writing the same values back passes, and updates that do not name these two columns
    // never fire the trigger.
    db.execute("CREATE TRIGGER IF NOT EXISTS " + table +
               "_cost_snapshot_immutable BEFORE UPDATE OF total_cost_snapshot, cost_basis ON " + table +
               " WHEN OLD.total_cost_snapshot IS NOT NEW.total_cost_snapshot OR OLD.cost_basis IS NOT NEW.cost_basis "
               "BEGIN SELECT RAISE(ABORT, 'cost snapshot is immutable'); END");
  }
}

// Quantity, total and status are checked together on each row written. An update that brings the
// quantity to 0 must therefore set the total to 0 and the status to 'empty' in the same statement.
void createInventoryValueGuards(AppDatabase& db) {
  // A new product with stock must be 'estimated_opening' or 'verified'. Example: quantity 3, total
  // 0 and 'verified' passes; quantity 0 with total 50 aborts.
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS products_inventory_value_insert BEFORE INSERT ON products "
      "WHEN NEW.quantity < 0 OR NEW.inventory_value_total < 0 "
      "OR NEW.inventory_valuation_status NOT IN ('unknown', 'empty', 'estimated_opening', 'verified') "
      "OR (NEW.quantity = 0 AND (NEW.inventory_value_total != 0 OR NEW.inventory_valuation_status != 'empty')) "
      "OR (NEW.quantity > 0 AND NEW.inventory_valuation_status IN ('unknown', 'empty')) "
      "BEGIN SELECT RAISE(ABORT, 'invalid inventory value pool'); END");
  // A legacy "unknown" pool survives only an update that writes its three columns back unchanged.
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS products_inventory_value_update "
      "BEFORE UPDATE OF quantity, inventory_value_total, inventory_valuation_status ON products "
      "WHEN NEW.quantity < 0 OR NEW.inventory_value_total < 0 "
      "OR NEW.inventory_valuation_status NOT IN ('unknown', 'empty', 'estimated_opening', 'verified') "
      "OR (NEW.quantity = 0 AND (NEW.inventory_value_total != 0 OR NEW.inventory_valuation_status != 'empty')) "
      "OR (NEW.quantity > 0 AND NEW.inventory_valuation_status = 'empty') "
      "OR (NEW.quantity > 0 AND NEW.inventory_valuation_status = 'unknown' "
      "AND (OLD.quantity IS NOT NEW.quantity OR OLD.inventory_value_total IS NOT NEW.inventory_value_total "
      "OR OLD.inventory_valuation_status IS NOT NEW.inventory_valuation_status)) "
      "BEGIN SELECT RAISE(ABORT, 'invalid inventory value pool'); END");
}

void createInventoryAppendOnlyGuards(AppDatabase& db) {
  // These two guards have no WHEN clause and cover every event, unlike those on
  // inventory_movements below, which depend on reference_type.
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS inventory_value_events_immutable_update BEFORE UPDATE ON inventory_value_events "
      "BEGIN SELECT RAISE(ABORT, 'inventory value events are immutable'); END");
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS inventory_value_events_immutable_delete BEFORE DELETE ON inventory_value_events "
      "BEGIN SELECT RAISE(ABORT, 'inventory value events are immutable'); END");
  // Replays of a stock command land here: the repeated event is dropped silently.
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS inventory_value_events_insert_collision BEFORE INSERT ON inventory_value_events "
      "WHEN EXISTS ( SELECT 1 FROM inventory_value_events WHERE request_id = NEW.request_id ) "
      "BEGIN SELECT RAISE(IGNORE); END");
  // No movement may change its id. An update cannot turn a row into a loss or gain, and a row that
  // is one keeps all the columns listed here, reference_type included, so it cannot leave that
  // state either. The separate IS NULL test is needed because NULL NOT IN (...) gives NULL, which
  // would let a row without a reference type become a loss.
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS inventory_movements_financial_update BEFORE UPDATE ON inventory_movements "
      "WHEN OLD.id IS NOT NEW.id "
      "OR ((OLD.reference_type IS NULL OR OLD.reference_type NOT IN ('inventory_loss', 'inventory_gain')) "
      "AND NEW.reference_type IN ('inventory_loss', 'inventory_gain')) "
      "OR (OLD.reference_type IN ('inventory_loss', 'inventory_gain') AND (OLD.product_id IS NOT NEW.product_id "
      "OR OLD.type IS NOT NEW.type OR OLD.quantity IS NOT NEW.quantity OR OLD.quantity_before IS NOT NEW.quantity_before "
      "OR OLD.quantity_after IS NOT NEW.quantity_after OR OLD.reason IS NOT NEW.reason "
      "OR OLD.reference_id IS NOT NEW.reference_id OR OLD.reference_type IS NOT NEW.reference_type "
      "OR OLD.notes IS NOT NEW.notes OR OLD.performed_by IS NOT NEW.performed_by "
      "OR OLD.created_at IS NOT NEW.created_at)) "
      "BEGIN SELECT RAISE(ABORT, 'inventory movement identity or financial fields are immutable'); END");
  // Movements with another reference type, or with none, can still be deleted.
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS inventory_movements_financial_delete BEFORE DELETE ON inventory_movements "
      "WHEN OLD.reference_type IN ('inventory_loss', 'inventory_gain') "
      "BEGIN SELECT RAISE(ABORT, 'financial inventory movements are immutable'); END");
  // Inserting the id of a stored loss or gain again is skipped without an error. The check runs
  // before SQLite resolves the conflict, so INSERT OR REPLACE cannot replace the row either; its
  // implicit delete would fire the delete guard only with recursive_triggers on.
  db.execute(
      "CREATE TRIGGER IF NOT EXISTS inventory_movements_financial_insert_collision BEFORE INSERT ON "
      "inventory_movements WHEN EXISTS ( SELECT 1 FROM inventory_movements WHERE id = NEW.id "
      "AND reference_type IN ('inventory_loss', 'inventory_gain') ) BEGIN SELECT RAISE(IGNORE); END");
}

void createPurchasingGuards(AppDatabase& db) {
  // Only suppliers that are not deleted take part, so a deleted supplier's name can be used again,
  // but restoring that supplier then fails while the name is taken. NOCASE folds ASCII letters
  // only: "Paper" and "paper" clash, "É" and "é" do not.
  db.execute(
      "CREATE UNIQUE INDEX IF NOT EXISTS idx_suppliers_active_name ON suppliers(name COLLATE NOCASE) "
      "WHERE is_deleted = 0");
  // Example: "supplier_payments" gets supplier_payments_no_update and supplier_payments_no_delete,
  // both failing with "supplier_payments are immutable".
  for (const std::string table : {"purchase_receipts", "purchase_receipt_lines", "supplier_payments"}) {
    createNoChangeGuards(db, table, table + " are immutable");
  }
}

}  // namespace orvanta
