/*
 * Moves a file from consoles to resources and gives each distinct hourly rate a pricing plan. The
 * table and its link columns are renamed first, the dependent tables are then rebuilt to their
 * declared definitions, and only after that is data filled in. Sessions get the locked rate they
 * are charged by, and surplus active sessions are cancelled before the index that allows one per
 * resource is laid. A file that came through version 14 in the same climb has much of this shape
 * already, so the renames and column additions are conditional.
 */
#include "core/database/app_database.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/migrations/migration_steps.h"
#include "core/database/schema.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/utils/id_generator.h"
#include "core/utils/logger.h"

namespace orvanta {

namespace {

// Written into void_reason of the cancelled sessions, so the text stays in the file as data.
const QString kReconciliationReason =
    QStringLiteral("تم إلغاء الجلسة تلقائياً لمعالجة جلسات نشطة مكررة أثناء الترقية من الإصدار 15 إلى 16");

void createPricingPlans(AppDatabase& db) {
  const QString table = QStringLiteral("pricing_plans");
  // createTable leaves an existing table as it stands, so one with an older shape has to be
  // rebuilt to gain the declared columns.
  if (tableExists(db, table)) {
    rebuildTable(db, table,
                 missingColumns(db, table,
                                {QStringLiteral("activity_id"), QStringLiteral("billing_mode"),
                                 QStringLiteral("fixed_price")}));
  } else {
    createTable(db, table);
  }
}

// Expects resource_id to be in place in the three tables, since rebuildTable copies it by name.
// iot_devices passes no new columns, so its declared columns must be stored already.
void rebuildResourceForeignKeyTables(AppDatabase& db) {
  rebuildTable(db, QStringLiteral("sessions"),
               missingColumns(db, QStringLiteral("sessions"),
                              {"locked_hourly_rate", "locked_minimum_charge", "locked_rounding_minutes", "voided_by",
                               "void_reason", "voided_at", "pricing_plan_id", "pricing_option_name", "activity_name",
                               "reservation_id", "loyalty_discount", "member_discount_percent", "membership_id",
                               "billing_mode", "fixed_price"}));
  rebuildTable(db, QStringLiteral("reservations"),
               missingColumns(db, QStringLiteral("reservations"), {QStringLiteral("pricing_plan_id")}));
  rebuildTable(db, QStringLiteral("iot_devices"));
}

// One plan per distinct rate; every resource then points at the plan of its own rate. Plans that
// existed before stay, unused.
void seedLegacyPricingPlans(AppDatabase& db) {
  const DateTime now = DateTime::now();
  // Resources at 750, 750 and 1000 piastres give two plans, named with 7.50 and 10.00, and the
  // first two resources share one.
  for (const SqlRow& row : db.select("SELECT DISTINCT hourly_rate FROM resources ORDER BY hourly_rate")) {
    const int64_t rate = row.at(0).toInt();
    const QString id = newUuidV4();
    db.pricingPlans().insert(PricingPlansCompanion::insert(id, legacyRatePlanName(rate), rate, now, now));
    // Binds the value as it was read, not the converted integer, so the comparison meets exactly
    // the stored rate.
    db.execute("UPDATE resources SET pricing_plan_id = ? WHERE hourly_rate = ?", {id, row.at(0)});
  }
}

void backfillLockedSessionRates(AppDatabase& db) {
  // There is no WHERE, so finished sessions are written too. They take the rate their resource has
  // now, or 0 when the resource is gone; a minimum of 0 and rounding to 1 minute add nothing to
  // the old way of charging.
  db.execute(
      "UPDATE sessions SET locked_hourly_rate = COALESCE( (SELECT hourly_rate FROM resources WHERE resources.id = "
      "sessions.resource_id), 0 ), locked_minimum_charge = 0, locked_rounding_minutes = 1");
}

// Keeps, per resource, the active session that started last (ties: the greatest id) and cancels
// the others, so the one-active-session index can be laid.
void reconcileDuplicateActiveSessions(AppDatabase& db) {
  // With active sessions a from 10:00 and b and c both from 12:00 on one resource, c ranks 1 and
  // stays, while b and a are cancelled.
  db.execute(
      "WITH ranked_active_sessions AS ( SELECT id, ROW_NUMBER() OVER ( PARTITION BY resource_id ORDER BY "
      "start_time DESC, id DESC ) AS active_rank FROM sessions WHERE status = 'active' ) UPDATE sessions SET "
      "status = 'cancelled', voided_at = ?, void_reason = ? WHERE id IN ( SELECT id FROM ranked_active_sessions "
      "WHERE active_rank > 1 )",
      // In the stored date-time text with its offset: a text without one reads back as UTC.
      {DateTime::now(), kReconciliationReason});
  // Has to be read straight after the UPDATE, because a later write would replace the count.
  const int changed = db.changes();
  if (changed > 0) {
    Logger::warning(QStringLiteral("Reconciled %1 duplicate active sessions during V16 migration").arg(changed));
  }
}

void createV16Indexes(AppDatabase& db) {
  // The old indexes survive the column rename and the rebuild, which lays them again under their
  // old names; the ones on resource_id below take their place.
  db.execute("DROP INDEX IF EXISTS idx_sessions_console");
  db.execute("DROP INDEX IF EXISTS idx_iot_console");
  db.execute("CREATE INDEX IF NOT EXISTS idx_sessions_resource ON sessions(resource_id)");
  db.execute(kCreateIdxSessionsOneActive);
  db.execute("CREATE INDEX IF NOT EXISTS idx_iot_resource ON iot_devices(resource_id)");
  db.execute("CREATE INDEX IF NOT EXISTS idx_resources_category ON resources(category)");
  db.execute("CREATE INDEX IF NOT EXISTS idx_resources_status ON resources(status)");
}

}  // namespace

// The order matters: the table is renamed before columns are added to it, the links before the
// rebuild reads them, and the plans table and pricing_plan_id exist before seeding. Duplicates are
// cancelled before the indexes are created.
void migrateToV16(AppDatabase& db) {
  createPricingPlans(db);
  renameConsolesToResources(db);
  addColumnsIfAbsent(db, QStringLiteral("resources"), {"category", "zone", "pricing_plan_id"});
  for (const char* table : {"sessions", "reservations", "iot_devices"}) {
    renameColumnIfPresent(db, QString::fromLatin1(table), QStringLiteral("resource_id"));
  }
  rebuildResourceForeignKeyTables(db);
  // Applies to each resource in the file and replaces a category that was already set.
  db.execute("UPDATE resources SET category = 'gaming'");
  seedLegacyPricingPlans(db);
  backfillLockedSessionRates(db);
  reconcileDuplicateActiveSessions(db);
  createV16Indexes(db);
  Logger::info(QStringLiteral("Migrated to V16: Renamed consoles to resources and added pricing plans"));
}

}  // namespace orvanta
