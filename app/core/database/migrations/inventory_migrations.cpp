/*
 * Takes a file through steps 27 to 30: the first three give products a stock value and keep a
 * journal of value events, the last adds purchasing. Steps that rewrite stock rows drop the guard
 * triggers first, change or rebuild the tables, and create the guards again at the end. That order
 * matters, since a guard left in place could refuse the bulk rewrite.
 */
#include "core/database/app_database.h"
#include "core/database/guard_triggers.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/migrations/migration_steps.h"

#include <stdexcept>
#include <string>

namespace orvanta {

namespace {

// Existing events get the fingerprint that the stock engine would have given them: a consume
// as its canonical JSON array, anything else as a "legacy-v28|" text of every column.
const ColumnExpressions& legacyEventColumns() {
  // A consume of product p1 that took the quantity from 10 to 7 becomes ["consume","p1",3].
  // Backslashes are escaped before quotes; the other way round, the backslash added for a quote
  // would itself be doubled. The subtraction needs its parentheses because || binds tighter than
  // minus in SQLite. Old events have no earlier status on record, so status_before takes the value
  // of status_after.
  static const ColumnExpressions expressions = {
      {QStringLiteral("status_before"), QStringLiteral("status_after")},
      {QStringLiteral("request_fingerprint"),
       QStringLiteral("CASE operation WHEN 'consume' THEN '[\"consume\",\"' || replace(replace(product_id, '\\', "
                      "'\\\\'), '\"', '\\\"') || '\",' || (quantity_before - quantity_after) || ']' ELSE "
                      "'legacy-v28|' || request_id || '|' || product_id || '|' || operation || '|' || "
                      "quantity_before || '|' || quantity_after || '|' || value_before || '|' || value_after || '|' "
                      "|| cogs_piastres || '|' || status_after END")},
  };
  return expressions;
}

// IF EXISTS lets the same list serve files that have only some of these triggers.
void dropTriggers(AppDatabase& db, std::initializer_list<const char*> names) {
  for (const char* name : names) db.execute(std::string("DROP TRIGGER IF EXISTS ") + name);
}

void dropProductPoolGuards(AppDatabase& db) {
  dropTriggers(db, {"products_inventory_value_insert", "products_inventory_value_update"});
}

// Refuses a file whose stock pools break the rules in a way the cutover does not repair; the
// shop's stock must be put right by hand, from the pre-migration copy if need be.
void assertV29PoolMigratable(AppDatabase& db) {
  // Five units marked 'empty' are refused, as is any 'unknown' pool with a value other than 0.
  // Zero units with a known value of 300 pass, because step 29 resets that value itself. LIMIT 1
  // means the error names one offending product, even if there are more.
  const auto invalid = db.selectOne(
      "SELECT id FROM products WHERE quantity < 0 OR inventory_value_total < 0 OR (quantity > 0 AND "
      "inventory_valuation_status = 'empty') OR (inventory_valuation_status = 'unknown' AND inventory_value_total "
      "!= 0) LIMIT 1");
  if (invalid) throw std::runtime_error("Cannot migrate invalid inventory pool " + invalid->at(0).toText().toStdString());
}

void rebuildInventoryValueEvents(AppDatabase& db) {
  rebuildTable(db, QStringLiteral("inventory_value_events"), {}, legacyEventColumns());
}

}  // namespace

void migrateToV27(AppDatabase& db) {
  addColumnsIfAbsent(db, QStringLiteral("products"), {"inventory_value_total", "inventory_valuation_status"});
  // The update below touches each product, so the guards on products are taken away first and laid
  // again at the end of the step.
  dropProductPoolGuards(db);
  // Older versions kept no value for their stock.
  db.execute("UPDATE products SET inventory_value_total = 0, inventory_valuation_status = 'unknown'");
  createTable(db, QStringLiteral("inventory_value_events"));
  db.execute("CREATE INDEX IF NOT EXISTS idx_inventory_value_events_product ON inventory_value_events (product_id)");
  createInventoryValueGuards(db);
}

void migrateToV28(AppDatabase& db) {
  dropProductPoolGuards(db);
  rebuildInventoryValueEvents(db);
  // No column expressions are given here, unlike in step 29, so this rebuild asks for no change to
  // the stock values.
  rebuildTable(db, QStringLiteral("products"));
  createInventoryValueGuards(db);
  createInventoryAppendOnlyGuards(db);
}

void migrateToV29(AppDatabase& db) {
  // Checked before a trigger is dropped or a table rebuilt, so a refusal comes before this step
  // has changed anything.
  assertV29PoolMigratable(db);
  // Step 28 left the journal append-only, so its update, delete and insert guards must go as well
  // before the events can be rewritten.
  dropTriggers(db, {"products_inventory_value_insert", "products_inventory_value_update",
                    "inventory_value_events_immutable_update", "inventory_value_events_immutable_delete",
                    "inventory_value_events_insert_collision"});
  rebuildInventoryValueEvents(db);
  db.execute("CREATE INDEX IF NOT EXISTS idx_inventory_value_events_product ON inventory_value_events (product_id)");
  // Products without stock become 'empty' with value 0, whatever they held before. A product with
  // quantity 0 and status 'unknown' turns 'empty', while one with quantity 4 keeps both its status
  // and its value.
  rebuildTable(db, QStringLiteral("products"), {},
               {{QStringLiteral("inventory_valuation_status"),
                 QStringLiteral("CASE WHEN quantity = 0 THEN 'empty' ELSE inventory_valuation_status END")},
                {QStringLiteral("inventory_value_total"),
                 QStringLiteral("CASE WHEN quantity = 0 THEN 0 ELSE inventory_value_total END")}});
  createInventoryValueGuards(db);
  createInventoryAppendOnlyGuards(db);
}

// The indexes cover the columns that link these tables: invoices to suppliers, invoice lines and
// receipts to invoices, receipt lines to both a receipt and an invoice line, and payments to
// suppliers. The guards follow once all six tables exist.
void migrateToV30(AppDatabase& db) {
  for (const char* table : {"suppliers", "purchase_invoices", "purchase_invoice_lines", "purchase_receipts",
                            "purchase_receipt_lines", "supplier_payments"}) {
    createTable(db, QString::fromLatin1(table));
  }
  for (const char* sql : {
           "CREATE INDEX IF NOT EXISTS idx_purchase_invoices_supplier ON purchase_invoices(supplier_id)",
           "CREATE INDEX IF NOT EXISTS idx_purchase_invoice_lines_invoice ON purchase_invoice_lines(invoice_id)",
           "CREATE INDEX IF NOT EXISTS idx_purchase_receipts_invoice ON purchase_receipts(invoice_id)",
           "CREATE INDEX IF NOT EXISTS idx_purchase_receipt_lines_receipt ON purchase_receipt_lines(receipt_id)",
           "CREATE INDEX IF NOT EXISTS idx_purchase_receipt_lines_invoice_line ON "
           "purchase_receipt_lines(invoice_line_id)",
           "CREATE INDEX IF NOT EXISTS idx_supplier_payments_supplier ON supplier_payments(supplier_id)",
       }) {
    db.execute(sql);
  }
  createPurchasingGuards(db);
}

}  // namespace orvanta
