/*
 * Brings a file to schema version 19, which ties resources and pricing plans to activities and
 * journal rows to customers. Existing tables are rebuilt and new ones created first, because the
 * backfills write to the added columns. The built-in activities are seeded before the pricing
 * backfill, which reads activity names when it splits a shared plan. Indexes come last, once their
 * tables and columns are there.
 */
#include "core/database/app_database.h"
#include "core/database/built_in_rows.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/migrations/migration_steps.h"
#include "core/database/schema.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/utils/id_generator.h"

#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvanta {

namespace {

// Writes only the catch-all activity out of the built-in list. A list without it is a programming
// error, hence logic_error: the backfill hands out this id and needs a row behind it.
void upsertOtherActivity(AppDatabase& db, const DateTime& now) {
  for (const BuiltInActivity& activity : builtInActivities()) {
    if (activity.id == QLatin1String(kOtherActivityId)) {
      upsertBuiltInActivity(db, activity, now);
      return;
    }
  }
  throw std::logic_error("The catch-all activity is not among the built-in activities");
}

// The rebuild lays the table's indexes and triggers again itself.
void alterTransactionsForV19(AppDatabase& db) {
  const QString table = QStringLiteral("transactions");
  rebuildTable(db, table, missingColumns(db, table, {QStringLiteral("customer_id"), QStringLiteral("due_at")}));
}

void alterV19Columns(AppDatabase& db) {
  // Some of these columns belong to later steps as well: credit_terms_days to step 22,
  // billing_mode and fixed_price to step 23, image_path to step 25. Those steps add a column only
  // if it is absent, so files that pass through here and files that start later end up with the
  // same columns.
  const std::vector<std::pair<QString, QStringList>> tables = {
      {QStringLiteral("customers"),
       {"credit_enabled", "credit_limit", "merged_into_id", "merged_at", "credit_terms_days"}},
      {QStringLiteral("resources"), {"activity_id", "image_path", "name_folded"}},
      {QStringLiteral("pricing_plans"), {"activity_id", "billing_mode", "fixed_price"}},
      {QStringLiteral("sessions"),
       {"pricing_plan_id", "pricing_option_name", "activity_name", "reservation_id", "loyalty_discount",
        "member_discount_percent", "membership_id", "billing_mode", "fixed_price"}},
      {QStringLiteral("reservations"), {"pricing_plan_id"}},
  };
  for (const auto& [table, later] : tables) rebuildTable(db, table, missingColumns(db, table, later));
}

void backfillV19CustomerAttribution(AppDatabase& db) {
  // Settlements go first, because the recursive query below starts from rows that already have a
  // customer. Take a settlement S whose session belongs to customer C, a return R1 of S and a
  // return R2 of R1: S gets C here, then R1 and R2 get it through original_sale_id. If the session
  // has no customer, S stays NULL.
  db.execute(
      "UPDATE transactions SET customer_id = ( SELECT customer_id FROM sessions WHERE sessions.id = "
      "transactions.session_id ) WHERE type = 'session_settlement' AND customer_id IS NULL");
  // Returns take the customer of the sale they reverse, down chains of returns.
  db.execute(
      "WITH RECURSIVE linked(id, customer_id) AS ( SELECT id, customer_id FROM transactions WHERE customer_id IS "
      "NOT NULL UNION ALL SELECT child.id, linked.customer_id FROM transactions child JOIN linked ON "
      "child.original_sale_id = linked.id WHERE child.customer_id IS NULL ) UPDATE transactions SET customer_id = "
      "( SELECT customer_id FROM linked WHERE linked.id = transactions.id ) WHERE customer_id IS NULL AND id IN "
      "(SELECT id FROM linked)");
}

// The match is exact and case-sensitive, so an unknown, empty or differently cased type falls
// through to the catch-all activity.
QString activityIdForLegacyType(const QString& type) {
  if (type == QLatin1String("ps4") || type == QLatin1String("ps5") || type == QLatin1String("xbox")) {
    return kPlayStationActivityId;
  }
  if (type == QLatin1String("billiard")) return kBilliardActivityId;
  if (type == QLatin1String("pingPong")) return kPingPongActivityId;
  if (type == QLatin1String("chess") || type == QLatin1String("backgammon") || type == QLatin1String("domino")) {
    return kBoardGamesActivityId;
  }
  return kOtherActivityId;
}

// One pairing of a plan with a resource that uses it. The activity is the resource's own, not the
// plan's.
struct PlanUse {
  QString planId;
  QString planName;
  QString resourceId;
  QString activityId;
};

// Works in passes that build on each other: resources get an activity, plans take theirs from
// their resources, unused plans get one by category, resources without a plan get a new one, and
// the resulting pairs become pricing options.
void backfillV19ResourcePricing(AppDatabase& db) {
  const DateTime now = DateTime::now();

  bool needsOther = false;
  for (const SqlRow& resource : db.select("SELECT id, type FROM resources WHERE activity_id IS NULL")) {
    const QString activity = activityIdForLegacyType(resource.at(1).toText());
    needsOther = needsOther || activity == kOtherActivityId;
    db.execute("UPDATE resources SET activity_id = ? WHERE id = ?", {activity, resource.at(0)});
  }
  // A plan that no resource uses also needs the catch-all activity unless its category is
  // 'gaming'. The IS NULL test is needed because NULL != 'gaming' is not true in SQL. The
  // condition matches the ELSE branch of the CASE update further down.
  if (!needsOther) {
    needsOther = db.selectOne(
                       "SELECT 1 AS present FROM pricing_plans AS pricing_plan WHERE NOT EXISTS ( SELECT 1 FROM "
                       "resources WHERE resources.pricing_plan_id = pricing_plan.id ) AND ( "
                       "pricing_plan.applies_to_category IS NULL OR pricing_plan.applies_to_category != 'gaming' ) "
                       "LIMIT 1")
                     .has_value();
  }
  if (needsOther) upsertOtherActivity(db, now);

  // A plan used by resources of several activities stays with the activity of its earliest
  // resource; each other activity gets a copy of it, and its resources move to the copy.
  std::vector<std::vector<PlanUse>> plans;
  // Ordering by plan id puts the uses of one plan next to each other, which the grouping below
  // relies on. Within a plan, the oldest resource comes first, and the resource id settles equal
  // creation times.
  for (const SqlRow& row : db.select(
           "SELECT p.id AS plan_id, p.name AS plan_name, p.hourly_rate, p.minimum_charge, "
           "p.rounding_increment_minutes, p.applies_to_category, p.is_active, p.created_at, p.updated_at, "
           "p.synced_at, p.is_deleted, r.id AS resource_id, r.activity_id FROM pricing_plans p JOIN resources r ON "
           "r.pricing_plan_id = p.id ORDER BY p.id, r.created_at, r.id")) {
    PlanUse use{row[QStringLiteral("plan_id")].toText(), row[QStringLiteral("plan_name")].toText(),
                row[QStringLiteral("resource_id")].toText(), row[QStringLiteral("activity_id")].toText()};
    // A new group starts when the plan id changes. Each group receives a use at once, so front()
    // has an element to return.
    if (plans.empty() || plans.back().front().planId != use.planId) plans.emplace_back();
    plans.back().push_back(std::move(use));
  }
  for (const auto& uses : plans) {
    const PlanUse& first = uses.front();
    db.execute("UPDATE pricing_plans SET activity_id = ? WHERE id = ?", {first.activityId, first.planId});
    std::set<QString> met{first.activityId};
    for (const PlanUse& use : uses) {
      // The first activity is already in the set, so its resources keep the original plan. With
      // uses in the order billiard, ping pong, billiard, ping pong, only the second one gets past
      // this line and one copy is made.
      if (!met.insert(use.activityId).second) continue;
      const auto activity = db.selectOne("SELECT name FROM activities WHERE id = ?", {use.activityId});
      if (!activity) {
        throw std::runtime_error("Resource " + use.resourceId.toStdString() + " names the missing activity " +
                                 use.activityId.toStdString());
      }
      const QString copyId = newUuidV4();
      // The copy keeps the rate, minimum charge, rounding, flags and timestamps of the original;
      // its id, name and activity are its own.
      db.execute(
          "INSERT INTO pricing_plans ( id, name, hourly_rate, minimum_charge, rounding_increment_minutes, "
          "applies_to_category, is_active, created_at, updated_at, synced_at, is_deleted, activity_id ) SELECT ?, ?, "
          "hourly_rate, minimum_charge, rounding_increment_minutes, applies_to_category, is_active, created_at, "
          "updated_at, synced_at, is_deleted, ? FROM pricing_plans WHERE id = ?",
          {copyId, scopedPlanCopyName(first.planName, activity->at(0).toText()), use.activityId, first.planId});
      // Moves all resources of this activity in one statement, which is why later uses with the
      // same activity can be skipped above.
      db.execute("UPDATE resources SET pricing_plan_id = ? WHERE pricing_plan_id = ? AND activity_id = ?",
                 {copyId, first.planId, use.activityId});
    }
  }

  // Only plans without resources still lack an activity here. A NULL category takes the ELSE
  // branch.
  db.execute("UPDATE pricing_plans SET activity_id = CASE WHEN applies_to_category = 'gaming' THEN ? ELSE ? END WHERE "
             "activity_id IS NULL",
             {kPlayStationActivityId, kOtherActivityId});

  // Each such resource gets a plan of its own, even when rates are equal: two resources at 3000 an
  // hour end up with two plans.
  for (const SqlRow& resource : db.select("SELECT id, hourly_rate, activity_id FROM resources WHERE pricing_plan_id IS NULL")) {
    const QString planId = newUuidV4();
    const int64_t rate = resource.at(1).toInt();
    PricingPlansCompanion plan = PricingPlansCompanion::insert(planId, legacyRatePlanName(rate), rate, now, now);
    plan.activityId = resource.at(2).isNull() ? std::optional<QString>() : std::optional(resource.at(2).toText());
    db.pricingPlans().insert(plan);
    db.execute("UPDATE resources SET pricing_plan_id = ? WHERE id = ?", {planId, resource.at(0)});
  }

  // Runs last so that copied and newly made plans are included. OR IGNORE leaves pairs that are
  // already listed alone.
  db.execute(
      "INSERT OR IGNORE INTO resource_pricing_options(resource_id, pricing_plan_id) SELECT id, pricing_plan_id FROM "
      "resources WHERE pricing_plan_id IS NOT NULL");
}

}  // namespace

void migrateToV19(AppDatabase& db) {
  alterTransactionsForV19(db);
  for (const char* table : {"activities", "resource_pricing_options", "loyalty_entries", "package_definitions",
                            "customer_packages", "package_entries", "user_permission_grants"}) {
    createTable(db, QString::fromLatin1(table));
  }
  alterV19Columns(db);
  seedBuiltInActivities(db);
  backfillV19CustomerAttribution(db);
  backfillV19ResourcePricing(db);
  // The unique indexes refuse a second entry with the same idempotency key. SQLite treats NULLs as
  // distinct in a unique index, so entries without a key do not clash.
  for (const char* sql : {
           kCreateIdxActivitiesActiveName,
           "CREATE INDEX IF NOT EXISTS idx_transactions_customer ON transactions(customer_id)",
           "CREATE INDEX IF NOT EXISTS idx_loyalty_entries_customer ON loyalty_entries(customer_id)",
           "CREATE UNIQUE INDEX IF NOT EXISTS idx_loyalty_entries_idempotency ON loyalty_entries(idempotency_key)",
           "CREATE INDEX IF NOT EXISTS idx_customer_packages_customer ON customer_packages(customer_id)",
           "CREATE INDEX IF NOT EXISTS idx_package_entries_package ON package_entries(customer_package_id)",
           "CREATE UNIQUE INDEX IF NOT EXISTS idx_package_entries_idempotency ON package_entries(idempotency_key)",
           kCreateIdxSessionsReservation,
       }) {
    db.execute(sql);
  }
}

}  // namespace orvanta
