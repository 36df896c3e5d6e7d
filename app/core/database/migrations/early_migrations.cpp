/*
 * Holds schema steps 2 to 5 and 7 to 12, which mostly add columns and tables. Steps 5 and 7 change
 * rows instead, seeding a default category and replacing its old id, while steps 2 and 9 only log.
 * Columns are added with addColumn, not the if-absent variant used by later steps, so each step
 * counts on its columns not being there yet.
 */
#include "core/database/app_database.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/migrations/migration_steps.h"
#include "core/database/built_in_rows.h"
#include "core/utils/logger.h"

namespace orvanta {

namespace {

// The id that step 7 replaces with kDefaultCategoryId in both categories and products.
const QString kOldDefaultCategoryId = QStringLiteral("default-category");

void addColumns(AppDatabase& db, const QString& table, const QStringList& columns) {
  for (const QString& column : columns) addColumn(db, table, column);
}

}  // namespace

void migrateToV2(AppDatabase& /*db*/) { Logger::info(QStringLiteral("Scaffold: Migrated to V2")); }

// The new column links a return to the row it reverses. Step 19 follows these links to give
// returns their customer.
void migrateToV3(AppDatabase& db) {
  addColumn(db, QStringLiteral("transactions"), QStringLiteral("original_sale_id"));
  Logger::info(QStringLiteral("Migrated to V3: Added originalSaleId to Transactions"));
}

void migrateToV4(AppDatabase& db) {
  addColumns(db, QStringLiteral("sessions"),
             {QStringLiteral("accumulated_seconds"), QStringLiteral("last_observed_at"),
              QStringLiteral("is_suspicious")});
  Logger::info(QStringLiteral("Migrated to V4: Added accumulated time tracking and tamper flag to Sessions"));
}

void migrateToV5(AppDatabase& db) {
  // The query has no filter, so a single category of any kind is enough to skip the seeding. The
  // step then ends without its log line.
  if (db.selectOne("SELECT 1 FROM categories LIMIT 1")) return;
  insertDefaultCategory(db);
  Logger::info(QStringLiteral("Migrated to V5: Seeded default category"));
}

void migrateToV7(AppDatabase& db) {
  // Without a row under the old id there is nothing to move. This also makes a second run harmless
  // to the data, since the first one leaves no such row.
  if (!db.selectOne("SELECT 1 FROM categories WHERE id = ?", {kOldDefaultCategoryId})) return;
  db.execute("UPDATE categories SET id = ? WHERE id = ?", {kDefaultCategoryId, kOldDefaultCategoryId});
  // products.category_id has no foreign key, so nothing else would notice products left naming
  // a category that no longer exists.
  db.execute("UPDATE products SET category_id = ? WHERE category_id = ?", {kDefaultCategoryId, kOldDefaultCategoryId});
  Logger::info(QStringLiteral("Migrated to V7: Fixed default category ID"));
}

void migrateToV8(AppDatabase& db) {
  addColumns(db, QStringLiteral("transactions"), {QStringLiteral("discount"), QStringLiteral("tax")});
  Logger::info(QStringLiteral("Migrated to V8: Added discount and tax columns to Transactions"));
}

void migrateToV9(AppDatabase& /*db*/) {
  Logger::info(QStringLiteral("Migrated to V9: Added foreign key constraints"));
}

void migrateToV10(AppDatabase& db) {
  addColumn(db, QStringLiteral("transactions"), QStringLiteral("shift_id"));
  Logger::info(QStringLiteral("Migrated to V10: Added shiftId column to Transactions"));
}

// Step 19 later reads the customer_id added to sessions here to find the customer of each session
// settlement.
void migrateToV11(AppDatabase& db) {
  addColumns(db, QStringLiteral("customers"),
             {QStringLiteral("birth_date"), QStringLiteral("total_play_seconds"), QStringLiteral("loyalty_points"),
              QStringLiteral("free_minutes_balance"), QStringLiteral("tier"), QStringLiteral("vip_discount_percent")});
  addColumn(db, QStringLiteral("sessions"), QStringLiteral("customer_id"));
  Logger::info(QStringLiteral("Migrated to V11: Added customer loyalty fields"));
}

void migrateToV12(AppDatabase& db) {
  addColumns(db, QStringLiteral("reservations"),
             {QStringLiteral("customer_id"), QStringLiteral("source"), QStringLiteral("deposit_amount"),
              QStringLiteral("deposit_status"), QStringLiteral("waitlist_rank"), QStringLiteral("recurrence_rule"),
              QStringLiteral("reminder_status")});
  // createTable is given just a name, so the columns of these tables are defined outside this
  // step.
  for (const char* table : {"print_jobs", "report_schedules", "report_delivery_outbox", "tournaments",
                            "tournament_participants", "tournament_matches"}) {
    createTable(db, QString::fromLatin1(table));
  }
  Logger::info(QStringLiteral("Migrated to V12: Added expansion feature foundation tables"));
}

}  // namespace orvanta
