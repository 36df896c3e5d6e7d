/*
 * Rebuilds the audit log and the tables that hold money, for the steps to versions 13, 14, 15 and
 * 17. Version 13 copies audit_logs by hand into a fixed definition, while the others go through
 * rebuildTable and so take the table definitions declared now. Because of that, columns that
 * belong to later versions already appear here and have to be listed as new when the stored table
 * lacks them. Version 14 multiplies amounts by 100 and must run exactly once on a file; versions
 * 15 and 17 share one rebuild of transactions that copies amounts unchanged.
 */
#include "core/database/app_database.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/migrations/migration_steps.h"
#include "core/utils/logger.h"

#include <stdexcept>
#include <string>

namespace orvanta {

namespace {

int64_t rowCount(AppDatabase& db, const char* sql) { return db.selectOne(sql)->at(0).toInt(); }

// Older files required a user on every audit row. This definition is written as it stands (not
// from the declared table) and migrated files keep it.
void rebuildAuditLogsWithNullableUserId(AppDatabase& db) {
  // Index names are unique across the whole database, and the CREATE INDEX statements below have
  // no IF NOT EXISTS, so these names must be free by then. IF EXISTS lets a file that lacks some
  // of them pass.
  for (const char* index : {"idx_audit_user", "idx_audit_action", "idx_audit_created", "idx_audit_synced"}) {
    db.execute(std::string("DROP INDEX IF EXISTS ") + index);
  }
  // ON DELETE SET NULL relies on the nullable user_id: deleting a user keeps the audit row and
  // clears only its link.
  db.execute(
      "CREATE TABLE audit_logs_v13 ( id TEXT NOT NULL PRIMARY KEY, user_id TEXT NULL REFERENCES users(id) ON "
      "DELETE SET NULL, action TEXT NOT NULL, entity_type TEXT NOT NULL, entity_id TEXT NULL, old_value TEXT "
      "NULL, new_value TEXT NULL, ip_address TEXT NULL, device_info TEXT NULL, created_at INTEGER NOT NULL, "
      "synced_at INTEGER NULL )");
  // Both column lists are spelled out in the same order, so the copy does not depend on the column
  // order of the stored table.
  db.execute(
      "INSERT INTO audit_logs_v13 ( id, user_id, action, entity_type, entity_id, old_value, new_value, "
      "ip_address, device_info, created_at, synced_at ) SELECT id, user_id, action, entity_type, entity_id, "
      "old_value, new_value, ip_address, device_info, created_at, synced_at FROM audit_logs");
  // The counts are compared while the old table still exists. A difference, say 10 rows against 9,
  // throws before the DROP, and the climb is rolled back.
  const int64_t before = rowCount(db, "SELECT COUNT(*) AS row_count FROM audit_logs");
  const int64_t after = rowCount(db, "SELECT COUNT(*) AS row_count FROM audit_logs_v13");
  if (before != after) {
    throw std::runtime_error("Audit log V13 rebuild row count mismatch: audit_logs=" + std::to_string(before) +
                             ", audit_logs_v13=" + std::to_string(after) + ".");
  }
  db.execute("DROP TABLE audit_logs");
  db.execute("ALTER TABLE audit_logs_v13 RENAME TO audit_logs");
  db.execute("CREATE INDEX idx_audit_user ON audit_logs (user_id)");
  db.execute("CREATE INDEX idx_audit_action ON audit_logs (action)");
  db.execute("CREATE INDEX idx_audit_created ON audit_logs (created_at)");
  db.execute("CREATE INDEX idx_audit_synced ON audit_logs (synced_at)");
}

// A table that still names its resource `console_id` carries the values into `resource_id`.
void carryConsoleLink(const QStringList& columns, ColumnExpressions& expressions) {
  // When resource_id is stored already, it is copied under its own name and no expression is
  // needed. Otherwise the expression also spares resource_id from being listed among the new
  // columns, since rebuildTable looks at expressions first.
  if (!columns.contains(QStringLiteral("resource_id")) && columns.contains(QStringLiteral("console_id"))) {
    expressions[QStringLiteral("resource_id")] = QStringLiteral("console_id");
  }
}

// The conversion cannot tell pounds from piastres: 7.50 becomes 750, and a second run would make
// it 75000. It relies on the ladder running this step once, for files below version 14. The
// rebuilt tables already have their present shape, so the column changes of later steps find
// little left to do on them.
void rebuildMoneyTablesWithPiastres(AppDatabase& db) {
  const auto whole = [](const char* column) { return poundsToPiastres(QString::fromLatin1(column)); };
  const auto nullable = [](const char* column) { return nullablePoundsToPiastres(QString::fromLatin1(column)); };
  // Passes on only the columns the file really lacks. Listing one that is stored would leave it
  // out of the copy and lose its values.
  const auto missing = [&db](const char* table, const QStringList& columns) {
    return missingColumns(db, QString::fromLatin1(table), columns);
  };

  // Must come first: the rebuild and the column lookup below both address the table as resources.
  renameConsolesToResources(db);
  rebuildTable(db, QStringLiteral("resources"),
               missing("resources", {"category", "zone", "pricing_plan_id", "activity_id", "image_path", "name_folded"}),
               {{"hourly_rate", whole("hourly_rate")}});

  // Taken before the rebuild, after which console_id can no longer be seen.
  const QStringList sessionColumns = columnNames(db, QStringLiteral("sessions"));
  // Its stored text names console_id, which the rebuilt table no longer has.
  if (sessionColumns.contains(QStringLiteral("console_id"))) db.execute("DROP INDEX IF EXISTS idx_sessions_console");
  ColumnExpressions sessionExpressions{{"total_cost", whole("total_cost")}};
  carryConsoleLink(sessionColumns, sessionExpressions);
  rebuildTable(db, QStringLiteral("sessions"),
               missing("sessions", {"locked_hourly_rate", "locked_minimum_charge", "locked_rounding_minutes",
                                    "voided_by", "void_reason", "voided_at", "pricing_plan_id", "pricing_option_name",
                                    "activity_name", "reservation_id", "loyalty_discount", "member_discount_percent",
                                    "membership_id", "billing_mode", "fixed_price"}),
               sessionExpressions);

  ColumnExpressions reservationExpressions{{"deposit_amount", whole("deposit_amount")}};
  // Reservations can carry the old link name too, so their columns are also read before the
  // rebuild.
  carryConsoleLink(columnNames(db, QStringLiteral("reservations")), reservationExpressions);
  rebuildTable(db, QStringLiteral("reservations"), missing("reservations", {"pricing_plan_id"}),
               reservationExpressions);

  // Both prices are converted, while the two inventory columns, where absent, start from their
  // declared default or null.
  rebuildTable(db, QStringLiteral("products"),
               missing("products", {"inventory_value_total", "inventory_valuation_status"}),
               {{"price", whole("price")}, {"cost_price", whole("cost_price")}});
  rebuildTable(db, QStringLiteral("cafeteria_orders"), {}, {{"total", whole("total")}});
  rebuildTable(db, QStringLiteral("transactions"), missing("transactions", {"idempotency_key", "customer_id", "due_at"}),
               {{"amount", whole("amount")}, {"discount", whole("discount")}, {"tax", whole("tax")}});
  rebuildTable(db, QStringLiteral("customers"),
               missing("customers", {"credit_enabled", "credit_limit", "merged_into_id", "merged_at", "credit_terms_days"}),
               {{"total_spent", whole("total_spent")}});
  rebuildTable(db, QStringLiteral("transaction_items"),
               missing("transaction_items", {"discount", "tax", "original_item_id", "total_cost_snapshot", "cost_basis"}),
               {{"unit_price", whole("unit_price")}, {"total", whole("total")}});
  rebuildTable(db, QStringLiteral("tournaments"), {}, {{"entry_fee", whole("entry_fee")}});
  // These three balances may be NULL, and an unset one has to stay NULL instead of turning into an
  // amount. opening_balance is converted without that case.
  rebuildTable(db, QStringLiteral("shifts"), {},
               {{"opening_balance", whole("opening_balance")},
                {"closing_balance", nullable("closing_balance")},
                {"actual_balance", nullable("actual_balance")},
                {"difference", nullable("difference")}});
  rebuildTable(db, QStringLiteral("cafeteria_order_items"),
               missing("cafeteria_order_items", {"total_cost_snapshot", "cost_basis"}),
               {{"unit_price", whole("unit_price")}, {"total", whole("total")}});
}

// The constraints come from the declared table, and a stored row that breaks one fails the copy
// and with it the step. No expressions are passed, because the amounts are in piastres since
// version 14. Running it twice in one climb is harmless: the second time no column is missing and
// the same table is laid again.
void rebuildTransactionsWithIntegrityConstraints(AppDatabase& db) {
  rebuildTable(db, QStringLiteral("transactions"),
               missingColumns(db, QStringLiteral("transactions"),
                              {QStringLiteral("idempotency_key"), QStringLiteral("customer_id"), QStringLiteral("due_at")}));
  // The rebuild lays a stored index again, so it may exist by now. SQLite treats NULLs as distinct
  // in a unique index, so any number of transactions without a key can stand side by side.
  db.execute("CREATE UNIQUE INDEX IF NOT EXISTS idx_transactions_idempotency_key ON transactions (idempotency_key)");
}

}  // namespace

void migrateToV13(AppDatabase& db) {
  rebuildAuditLogsWithNullableUserId(db);
  Logger::info(QStringLiteral("Migrated to V13: Made audit_logs.user_id nullable"));
}

void migrateToV14(AppDatabase& db) {
  rebuildMoneyTablesWithPiastres(db);
  Logger::info(QStringLiteral("Migrated to V14: Converted money columns to integer piastres"));
}

void migrateToV15(AppDatabase& db) {
  rebuildTransactionsWithIntegrityConstraints(db);
  Logger::info(QStringLiteral("Migrated to V15: Added transaction enum constraints and sale idempotency key"));
}

void migrateToV17(AppDatabase& db) {
  // Needed for files that start at version 15 or 16, whose table may still hold an older set of
  // constraints. For a file climbing from further down, version 15 has laid the same definition
  // already.
  rebuildTransactionsWithIntegrityConstraints(db);
  Logger::info(QStringLiteral("Migrated to V17: Added session tab charge and settlement transaction kinds"));
}

}  // namespace orvanta
