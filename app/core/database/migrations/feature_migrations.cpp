/*
 * Takes a file through schema steps 20 to 26, which cover customer merges, memberships, credit
 * terms, fixed-price billing, split tenders, resource images and cost snapshots. Each step puts
 * its columns and tables in place before the indexes and guard triggers that depend on them.
 */
#include "core/database/app_database.h"
#include "core/database/guard_triggers.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/migrations/migration_steps.h"

namespace orvanta {

// A file that went through the rebuilds of steps 14, 16 and 19 has these columns already, so the
// steps below add only what is missing.
void migrateToV20(AppDatabase& db) {
  addColumnsIfAbsent(db, QStringLiteral("customers"), {"merged_into_id", "merged_at"});
  createTable(db, QStringLiteral("customer_merges"));
  // Comes after createTable because SQLite refuses to create a trigger on a table that does not
  // exist.
  createCustomerMergeGuards(db);
}

void migrateToV21(AppDatabase& db) {
  addColumnsIfAbsent(db, QStringLiteral("sessions"), {"member_discount_percent", "membership_id"});
  createTable(db, QStringLiteral("customer_memberships"));
  db.execute("CREATE INDEX IF NOT EXISTS idx_customer_memberships_customer ON customer_memberships (customer_id)");
  createMembershipGuards(db);
}

void migrateToV22(AppDatabase& db) {
  addColumnIfAbsent(db, QStringLiteral("customers"), QStringLiteral("credit_terms_days"));
  addColumnIfAbsent(db, QStringLiteral("transactions"), QStringLiteral("due_at"));
}

void migrateToV23(AppDatabase& db) {
  addColumnsIfAbsent(db, QStringLiteral("pricing_plans"), {"billing_mode", "fixed_price"});
  addColumnsIfAbsent(db, QStringLiteral("sessions"), {"billing_mode", "fixed_price"});
}

// Gives the tender parts of mixed payments their own table. Payments recorded before this step get
// no parts, as nothing is backfilled.
void migrateToV24(AppDatabase& db) {
  createTable(db, QStringLiteral("transaction_tenders"));
  db.execute("CREATE INDEX IF NOT EXISTS idx_transaction_tenders_transaction ON transaction_tenders (transaction_id)");
}

void migrateToV25(AppDatabase& db) { addColumnIfAbsent(db, QStringLiteral("resources"), QStringLiteral("image_path")); }

// Adds the same pair of columns to both item tables. No cost is worked out for lines that already
// exist.
void migrateToV26(AppDatabase& db) {
  addColumnsIfAbsent(db, QStringLiteral("transaction_items"), {"total_cost_snapshot", "cost_basis"});
  addColumnsIfAbsent(db, QStringLiteral("cafeteria_order_items"), {"total_cost_snapshot", "cost_basis"});
  createCostSnapshotGuards(db);
}

}  // namespace orvanta
