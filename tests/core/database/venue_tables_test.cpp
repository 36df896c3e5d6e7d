/*
 * Holds the venue tables, from activities and pricing plans to sessions, devices and tournaments,
 * to their declared schema and rules on a real database. seedVenue() stores linked rows, and the
 * tests on deletes, foreign keys and flags start from them; the others insert the few rows they
 * need. Some refusals come from validateIntegrity() before any SQL, as a report. The rest come
 * from SQLite's unique, CHECK and foreign key rules, and sqliteErrorOf() catches those as a value.
 * Where cases share a seed and must not affect each other, rolledBack() undoes each one.
 */
#include "core/database/app_database.h"
#include "core/database/schema.h"
#include "core/database/table_json.h"
#include "core/database/tables/activities_table.h"
#include "core/database/tables/iot_devices_table.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/database/tables/reservations_table.h"
#include "core/database/tables/resource_pricing_options_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/tournament_matches_table.h"
#include "core/database/tables/tournament_participants_table.h"
#include "core/database/tables/tournaments_table.h"
#include "core/database/tables/users_table.h"

#include "support/table_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvanta {
namespace {

using testing::foreignKeysOf;
using testing::kCheckViolation;
using testing::isForeignKeyRefusal;
using testing::kUniqueViolation;
using testing::rolledBack;
using testing::sqliteErrorOf;
using testing::testId;

// One fixed moment for the timestamps, so that expected values do not depend on when the tests
// run.
const DateTime kNow = DateTime::local(2024, 5, 1, 18, 30);

// Identifiers of the seeded venue.
const QString kUser = testId(1);         // takes the reservations
// Kept apart from kUser because the two keys act differently on delete: a booking holds on to its
// user, while a session lets go of both its employee and its voider.
const QString kCashier = testId(2);      // runs and voids the session
const QString kActivity = testId(10);
const QString kLinkedPlan = testId(20);  // offered on kLinkedResource
// A plan of its own, because an offered plan cannot be deleted while this one can. With a single
// plan the two rules could not be tested separately.
const QString kDefaultPlan = testId(21); // kResource's default, used by the booking and the session
const QString kResource = testId(30);    // has a booking and a session
const QString kLinkedResource = testId(31);
// Holds nothing but a device, so a refused delete of it can only come from the device's key.
const QString kDeviceResource = testId(32);
const QString kReservation = testId(40);
const QString kSession = testId(50);
const QString kTournament = testId(60);
const QString kDevice = testId(70);

// Users come before the rows that name them, since the foreign keys are checked as each row is
// written.
void seedUser(AppDatabase& d, const QString& id, const QString& username) {
  d.users().insert(UsersCompanion::insert(id, username, "hash", "employee", kNow, kNow));
}

// Carries only the required fields. Category, zone, plan and activity stay absent, so a test sets
// just the ones it is about.
ResourcesCompanion newResource(const QString& id) {
  return ResourcesCompanion::insert(id, "PS5 " + id.right(2), "ps5", "available", 5000, kNow, kNow);
}

// Starts one hour after kNow and names kUser as the employee, so that user must exist before the
// booking is inserted.
ReservationsCompanion newReservation(const QString& id, const QString& resourceId) {
  return ReservationsCompanion::insert(id, resourceId, "Omar", "01000000000", kNow.addSeconds(3600), 60,
                                       "pending", kUser, kNow, kNow);
}

// The status is a parameter because the rule on active sessions depends on it. No plan, booking or
// employee is set, so only the resource has to exist.
SessionsCompanion newSession(const QString& id, const QString& resourceId, const QString& status) {
  return SessionsCompanion::insert(id, resourceId, "Walk-in", kNow, status, kNow, kNow);
}

// Adds a linked seed and a one-value query to the shared fixture. The seed is not run by itself: a
// test that wants it calls seedVenue() first in its sync() body.
class VenueTables : public testing::TableFixture {
 protected:
  // One of everything, linked the way the system links them.
  static void seedVenue(AppDatabase& d) {
    // Parents go in before their children throughout: users, activity, plans, resources, then
    // bookings, sessions and tournament rows. Another order would be refused by the foreign keys.
    seedUser(d, kUser, "reception");
    seedUser(d, kCashier, "cashier");
    d.activities().insert(ActivitiesCompanion::insert(kActivity, "بلايستيشن", kNow, kNow));
    // Both plans belong to the one activity, so deleting it has two plans to clear and not just
    // one.
    for (const QString& plan : {kLinkedPlan, kDefaultPlan}) {
      PricingPlansCompanion p = PricingPlansCompanion::insert(plan, "ساعة", 5000, kNow, kNow);
      // The field is nullable, so it has two layers: being set makes it present, and the inner
      // optional says that it is not null.
      p.activityId = std::optional(kActivity);
      d.pricingPlans().insert(p);
    }
    ResourcesCompanion resource = newResource(kResource);
    resource.pricingPlanId = std::optional(kDefaultPlan);
    resource.activityId = std::optional(kActivity);
    d.resources().insert(resource);
    d.resources().insert(newResource(kLinkedResource));
    d.resources().insert(newResource(kDeviceResource));
    // The only pricing option in the seed. It holds kLinkedPlan in place, yet goes away together
    // with kLinkedResource.
    d.resourcePricingOptions().insert(ResourcePricingOptionsCompanion::insert(kLinkedResource, kLinkedPlan));
    // Plain SQL with only the required columns, so is_active takes its default of 1.
    d.execute("INSERT INTO iot_devices (id, resource_id, device_type, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
              {kDevice, kDeviceResource, "relay", kNow, kNow});

    ReservationsCompanion booking = newReservation(kReservation, kResource);
    booking.pricingPlanId = std::optional(kDefaultPlan);
    d.reservations().insert(booking);
    // A completed session, so the seed leaves the resource's single active place free.
    SessionsCompanion session = newSession(kSession, kResource, "completed");
    session.pricingPlanId = std::optional(kDefaultPlan);
    // The booking and the cashier are both stored by now. employee_id and voided_by name the same
    // user, so one delete can show that both are cleared.
    session.reservationId = std::optional(kReservation);
    session.employeeId = std::optional(kCashier);
    session.voidedBy = std::optional(kCashier);
    d.sessions().insert(session);

    d.tournaments().insert(TournamentsCompanion::insert(kTournament, "كأس الربيع", "FIFA", 8, kNow, kNow));
    d.tournamentParticipants().insert(
        TournamentParticipantsCompanion::insert(testId(61), kTournament, "Mona", kNow, kNow));
    d.tournamentMatches().insert(TournamentMatchesCompanion::insert(testId(62), kTournament, 1, 1, kNow, kNow));
  }

  // Takes the first column of the first row without testing that there is one, so the query must
  // return a row. COUNT(*) does so even on an empty table.
  SqlValue scalar(AppDatabase& d, const std::string& sql, const SqlArgs& args = {}) {
    return d.selectOne(sql, args)->at(0);
  }
};

// ---- The schema of a fresh file ----

TEST(VenueSchema, CreateTextsAreExact) {
  // Three tables are held to their full text: one with a flag CHECK, one with a two-column primary
  // key and two foreign keys, and one with a text default.
  testing::expectCreateTexts({
      {Activities::definition(),
       "CREATE TABLE IF NOT EXISTS \"activities\" (\"id\" TEXT NOT NULL, \"name\" TEXT NOT NULL, \"sort_order\" "
       "INTEGER NOT NULL DEFAULT 0, \"is_archived\" INTEGER NOT NULL DEFAULT 0 CHECK (\"is_archived\" IN (0, 1)), "
       "\"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, \"name_folded\" TEXT NULL, PRIMARY KEY (\"id\"));"},
      {ResourcePricingOptions::definition(),
       "CREATE TABLE IF NOT EXISTS \"resource_pricing_options\" (\"resource_id\" TEXT NOT NULL REFERENCES resources "
       "(id) ON DELETE CASCADE, \"pricing_plan_id\" TEXT NOT NULL REFERENCES pricing_plans (id) ON DELETE RESTRICT, "
       "PRIMARY KEY (\"resource_id\", \"pricing_plan_id\"));"},
      {TournamentParticipants::definition(),
       "CREATE TABLE IF NOT EXISTS \"tournament_participants\" (\"id\" TEXT NOT NULL, \"tournament_id\" TEXT NOT "
       "NULL REFERENCES tournaments (id) ON DELETE CASCADE, \"customer_id\" TEXT NULL, \"name\" TEXT NOT NULL, "
       "\"phone\" TEXT NULL, \"seed\" INTEGER NULL, \"status\" TEXT NOT NULL DEFAULT 'active', \"created_at\" TEXT "
       "NOT NULL, \"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, \"name_folded\" TEXT NULL, PRIMARY KEY "
       "(\"id\"));"},
  });

  // For these wider tables only the column count is fixed here, which catches a column added or
  // dropped by accident.
  EXPECT_EQ(Sessions::definition().columns().size(), 34U);
  EXPECT_EQ(Reservations::definition().columns().size(), 21U);
  EXPECT_EQ(Resources::definition().columns().size(), 15U);
  EXPECT_EQ(PricingPlans::definition().columns().size(), 14U);
}

// Compares what SQLite has stored with what the code declares, so a table or index that was never
// created, or was created from other text, is found.
TEST_F(VenueTables, AFreshFileHoldsEveryTableAndIndexAsDeclared) {
  sync([](AppDatabase& d) {
    for (const TableDef* table : schemaTables()) {
      // SQLite keeps the statement without IF NOT EXISTS and the closing semicolon.
      QString expected = table->createStatement();
      // remove() and chop() change expected in place: CREATE TABLE IF NOT EXISTS "x" (...);
      // becomes CREATE TABLE "x" (...).
      expected.remove(QStringLiteral("IF NOT EXISTS ")).chop(1);
      const auto stored = d.selectOne("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ?", {table->name()});
      ASSERT_TRUE(stored.has_value()) << table->name().toStdString();
      EXPECT_EQ(stored->at(0).toText(), expected);
    }
    for (const SchemaIndex& index : schemaIndexes()) {
      // The full text is the search key, so name, columns and condition must match together. A
      // size of 1 means it was found exactly once.
      EXPECT_EQ(d.select("SELECT 1 FROM sqlite_master WHERE type = 'index' AND sql = ?", {index.sql}).size(), 1U)
          << index.getter;
    }
    for (const char* statement : partialUniqueIndexes()) {
      QString expected = QString::fromUtf8(statement);
      // Only IF NOT EXISTS is taken out and nothing is cut from the end, so these statements must
      // be declared without a closing semicolon.
      expected.remove(QStringLiteral("IF NOT EXISTS "));
      EXPECT_EQ(d.select("SELECT 1 FROM sqlite_master WHERE type = 'index' AND sql = ?", {expected}).size(), 1U)
          << statement;
    }
  });
}

TEST_F(VenueTables, EveryForeignKeyCarriesItsDeleteAction) {
  // Each entry reads as child table, child column, parent table, parent column and delete action.
  // RESTRICT refuses the delete, SET NULL clears the child's column and CASCADE deletes the child
  // row.
  const std::set<testing::ForeignKey> expected = {
      {"pricing_plans", "activity_id", "activities", "id", "SET NULL"},
      {"resources", "pricing_plan_id", "pricing_plans", "id", "SET NULL"},
      {"resources", "activity_id", "activities", "id", "SET NULL"},
      {"reservations", "resource_id", "resources", "id", "RESTRICT"},
      {"reservations", "customer_id", "customers", "id", "SET NULL"},
      {"reservations", "pricing_plan_id", "pricing_plans", "id", "SET NULL"},
      {"reservations", "employee_id", "users", "id", "RESTRICT"},
      {"sessions", "resource_id", "resources", "id", "RESTRICT"},
      {"sessions", "customer_id", "customers", "id", "SET NULL"},
      {"sessions", "pricing_plan_id", "pricing_plans", "id", "SET NULL"},
      {"sessions", "reservation_id", "reservations", "id", "SET NULL"},
      {"sessions", "membership_id", "customer_memberships", "id", "SET NULL"},
      {"sessions", "employee_id", "users", "id", "SET NULL"},
      {"sessions", "voided_by", "users", "id", "SET NULL"},
      {"iot_devices", "resource_id", "resources", "id", "RESTRICT"},
      {"tournament_participants", "tournament_id", "tournaments", "id", "CASCADE"},
      {"tournament_matches", "tournament_id", "tournaments", "id", "CASCADE"},
      {"resource_pricing_options", "resource_id", "resources", "id", "CASCADE"},
      {"resource_pricing_options", "pricing_plan_id", "pricing_plans", "id", "RESTRICT"},
  };
  const auto actual = sync([](AppDatabase& d) {
    std::set<testing::ForeignKey> keys;
    // activities and tournaments are asked too although the expected set has no key for them, so a
    // foreign key added to either would fail the test.
    for (const char* table : {"activities", "pricing_plans", "resources", "reservations", "sessions", "iot_devices",
                              "tournaments", "tournament_participants", "tournament_matches",
                              "resource_pricing_options"}) {
      keys.merge(foreignKeysOf(d, table));
    }
    return keys;
  });
  // The sets are compared whole, so a missing key, an extra one and a changed action all show up.
  EXPECT_EQ(actual, expected);
}

// ---- Rules that protect the data ----

TEST_F(VenueTables, OnlyOneSessionPerResourceIsActive) {
  struct Case {
    const char* name;
    std::vector<const char*> existing;  // statuses already on the resource
    const char* added;
    bool refused;
  };
  const Case cases[] = {
      {"a second active session", {"active"}, "active", true},
      {"an active one beside a paused one", {"paused"}, "active", false},
      {"a paused one beside an active one", {"active"}, "paused", false},
      {"ended sessions repeat freely", {"completed", "cancelled", "completed"}, "cancelled", false},
      {"an active one after ended ones", {"completed", "cancelled"}, "active", false},
  };
  sync([&](AppDatabase& d) {
    seedUser(d, kUser, "reception");
    d.resources().insert(newResource(kResource));
    d.resources().insert(newResource(kLinkedResource));
    for (const Case& c : cases) {
      // Each case starts again from two resources without sessions, which is also what lets the
      // ids from 100 be used anew.
      rolledBack(d, [&] {
        // n moves past the existing sessions. With three of them, ids 100 to 102 are used, 103 is
        // the added one and 104 the one on the other resource.
        int n = 100;
        for (const char* status : c.existing) d.sessions().insert(newSession(testId(n++), kResource, status));
        const auto error = sqliteErrorOf([&] { d.sessions().insert(newSession(testId(n), kResource, c.added)); });
        ASSERT_EQ(error.has_value(), c.refused) << c.name;
        if (error) {
          EXPECT_EQ(error->extendedCode(), kUniqueViolation) << c.name;
          // SQLite names the column behind a unique failure. This tells the rule on active
          // sessions apart from the one on reservations, which gives the same code.
          EXPECT_NE(error->engineMessage().find("sessions.resource_id"), std::string::npos) << error->engineMessage();
        }
        // Another resource is never held back.
        EXPECT_NO_THROW(d.sessions().insert(newSession(testId(n + 1), kLinkedResource, "active"))) << c.name;
      });
    }

    // Resuming a paused session while another one is active is refused too.
    d.sessions().insert(newSession(testId(200), kResource, "paused"));
    // Allowed, because the first session is only paused. These two rows are written outside
    // rolledBack(), so both are there for the update below.
    d.sessions().insert(newSession(testId(201), kResource, "active"));
    SessionsCompanion resume;
    resume.status = QStringLiteral("active");
    // The update would bring a second row into the active set, so the rule must hold for status
    // changes as well as for inserts.
    const auto error = sqliteErrorOf([&] { d.sessions().write(resume, "WHERE id = ?", {testId(200)}); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->extendedCode(), kUniqueViolation);
    // A refused update leaves the stored status as it was.
    EXPECT_EQ(d.selectOne("SELECT status FROM sessions WHERE id = ?", {testId(200)})->at(0).toText(), "paused");
  });
}

// Unlike the active limit, this one does not look at the status: an ended session still holds its
// reservation. Nulls count as distinct in a SQLite unique index, so sessions without a reservation
// never clash.
TEST_F(VenueTables, AReservationStartsAtMostOneSession) {
  sync([](AppDatabase& d) {
    seedUser(d, kUser, "reception");
    d.resources().insert(newResource(kResource));
    d.reservations().insert(newReservation(kReservation, kResource));
    SessionsCompanion first = newSession(testId(100), kResource, "completed");
    first.reservationId = std::optional(kReservation);
    d.sessions().insert(first);

    // The first session is completed, so an active second one is fine on that resource. Only the
    // shared reservation is left to refuse it.
    SessionsCompanion second = newSession(testId(101), kResource, "active");
    second.reservationId = std::optional(kReservation);
    const auto error = sqliteErrorOf([&] { d.sessions().insert(second); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->extendedCode(), kUniqueViolation);
    EXPECT_NE(error->engineMessage().find("sessions.reservation_id"), std::string::npos) << error->engineMessage();

    // Sessions without a reservation are not held back by it.
    for (int n = 102; n < 105; ++n) EXPECT_NO_THROW(d.sessions().insert(newSession(testId(n), kResource, "completed")));
  });
}

TEST_F(VenueTables, ActiveActivityNamesAreUniqueAndArchivingFreesThem) {
  struct Step {
    const char* name;
    bool archived;
    bool refused;
  };
  // The steps build on each other and are not rolled back: a refusal depends on the active rows
  // that earlier steps left behind.
  const Step steps[] = {
      {"بولينج", false, false},   // not the name of a built-in activity
      {"بولينج", false, true},   // a second active one
      {"Billiard", false, false},
      {"billiard", false, true},  // letter case differs: the folded name's index refuses it too
      {"بولينج", true, false},   // archived rows take no part
      {"بولينج", true, false},
  };
  sync([&](AppDatabase& d) {
    int n = 100;
    for (const Step& s : steps) {
      // n moves on for refused steps too, so ids never repeat and a clash can only come from the
      // name. The first activity keeps id 100, which the archiving below relies on.
      ActivitiesCompanion a = ActivitiesCompanion::insert(testId(n++), s.name, kNow, kNow);
      a.isArchived = s.archived;
      const auto error = sqliteErrorOf([&] { d.activities().insert(a); });
      EXPECT_EQ(error.has_value(), s.refused) << s.name << " archived " << s.archived;
      if (error) {
        EXPECT_EQ(error->extendedCode(), kUniqueViolation);
      }
    }
    // Archiving the active one frees its name for a new activity.
    d.execute("UPDATE activities SET is_archived = 1 WHERE id = ?", {testId(100)});
    // The six steps used ids 100 to 105, so this one is 106. Row 100 was the last active holder of
    // the name, and the archived rows do not block it.
    EXPECT_NO_THROW(d.activities().insert(ActivitiesCompanion::insert(testId(n), "بولينج", kNow, kNow)));
  });
}

TEST_F(VenueTables, DeletesFollowEachForeignKeyAction) {
  // One query to run after the delete and the single value it must give. An empty SqlValue stands
  // for null.
  struct Check {
    const char* sql;
    SqlArgs args;
    SqlValue expected;
  };
  struct Case {
    const char* name;
    const char* statement;
    QString id;
    bool refused;
    std::vector<Check> after;
  };
  // Refused rows need no follow-up checks. The queries without a WHERE rely on the seed having one
  // booking, one session and one pricing option. Deleting the default plan clears three
  // references, while the resource's own hourly_rate of 5000 stays.
  const Case cases[] = {
      {"an activity leaves its plans and resources without one",
       "DELETE FROM activities WHERE id = ?",
       kActivity,
       false,
       {{"SELECT COUNT(*) FROM pricing_plans WHERE activity_id IS NOT NULL", {}, 0},
        {"SELECT COUNT(*) FROM resources WHERE activity_id IS NOT NULL", {}, 0}}},
      {"a plan leaves its resource, booking and session without one, the rate kept",
       "DELETE FROM pricing_plans WHERE id = ?",
       kDefaultPlan,
       false,
       {{"SELECT pricing_plan_id FROM resources WHERE id = ?", {kResource}, SqlValue()},
        {"SELECT hourly_rate FROM resources WHERE id = ?", {kResource}, 5000},
        {"SELECT pricing_plan_id FROM reservations", {}, SqlValue()},
        {"SELECT pricing_plan_id FROM sessions", {}, SqlValue()}}},
      {"a plan offered on a resource stays", "DELETE FROM pricing_plans WHERE id = ?", kLinkedPlan, true, {}},
      {"a resource with a booking and a session stays", "DELETE FROM resources WHERE id = ?", kResource, true, {}},
      {"a resource with a device stays", "DELETE FROM resources WHERE id = ?", kDeviceResource, true, {}},
      {"a resource takes its pricing options with it",
       "DELETE FROM resources WHERE id = ?",
       kLinkedResource,
       false,
       {{"SELECT COUNT(*) FROM resource_pricing_options", {}, 0}}},
      {"a booking leaves its session without one",
       "DELETE FROM reservations WHERE id = ?",
       kReservation,
       false,
       {{"SELECT reservation_id FROM sessions", {}, SqlValue()}}},
      {"a user leaves the sessions they ran and voided",
       "DELETE FROM users WHERE id = ?",
       kCashier,
       false,
       {{"SELECT COUNT(*) FROM sessions WHERE employee_id IS NULL AND voided_by IS NULL", {}, 1}}},
      {"a user who took a booking stays", "DELETE FROM users WHERE id = ?", kUser, true, {}},
      {"a tournament takes its participants and matches with it",
       "DELETE FROM tournaments WHERE id = ?",
       kTournament,
       false,
       {{"SELECT COUNT(*) FROM tournament_participants", {}, 0},
        {"SELECT COUNT(*) FROM tournament_matches", {}, 0}}},
  };
  sync([&](AppDatabase& d) {
    seedVenue(d);
    for (const Case& c : cases) {
      // The delete is undone after its checks, so the next case finds the full seed again. Without
      // that, removing the activity or a plan would change what later cases see.
      rolledBack(d, [&] {
        const auto error = sqliteErrorOf([&] { d.execute(c.statement, {c.id}); });
        // Both directions are tested: an error where none is expected fails as much as a missing
        // one.
        ASSERT_EQ(error.has_value(), c.refused) << c.name;
        if (error) {
          EXPECT_TRUE(isForeignKeyRefusal(*error)) << c.name << ": " << error->extendedCode();
        }
        // Runs inside the rolled back part, while the effects of the delete can still be seen.
        for (const Check& check : c.after) EXPECT_EQ(scalar(d, check.sql, check.args), check.expected) << c.name << ": " << check.sql;
      });
    }
  });
}

// The id 999 is never stored, so a row that names it as its parent has to be refused.
TEST_F(VenueTables, KeysThatNameNoRowAreRefused) {
  sync([&](AppDatabase& d) {
    seedVenue(d);
    // Each write is a valid row apart from one key, so a refusal can only be about that key. The
    // lambdas are run later by the loop and use the d of this sync() body.
    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"session on a missing resource", [&] { d.sessions().insert(newSession(testId(900), testId(999), "active")); }},
        {"booking by a missing user",
         [&] {
           ReservationsCompanion r = newReservation(testId(901), kResource);
           r.employeeId = testId(999);
           d.reservations().insert(r);
         }},
        {"plan of a missing activity",
         [&] {
           PricingPlansCompanion p = PricingPlansCompanion::insert(testId(902), "x", 1, kNow, kNow);
           p.activityId = std::optional(testId(999));
           d.pricingPlans().insert(p);
         }},
        {"match of a missing tournament",
         [&] { d.tournamentMatches().insert(TournamentMatchesCompanion::insert(testId(903), testId(999), 1, 1, kNow, kNow)); }},
    };
    for (const auto& [name, write] : writes) {
      const auto error = sqliteErrorOf(write);
      ASSERT_TRUE(error.has_value()) << name;
      EXPECT_TRUE(isForeignKeyRefusal(*error)) << name << ": " << error->engineMessage();
    }

    // A resource offers a plan once.
    const auto twice = sqliteErrorOf(
        [&] { d.resourcePricingOptions().insert(ResourcePricingOptionsCompanion::insert(kLinkedResource, kLinkedPlan)); });
    // The seed already holds this pair, and the two columns are the table's primary key. SQLite
    // gives a primary key clash its own extended code, so the broader isUniqueViolation() is asked
    // here and not a comparison with kUniqueViolation.
    ASSERT_TRUE(twice.has_value());
    EXPECT_TRUE(twice->isUniqueViolation());
  });
}

TEST_F(VenueTables, FlagsOutsideZeroAndOneAreRefused) {
  const std::pair<const char*, const char*> flags[] = {
      {"activities", "is_archived"},  {"pricing_plans", "is_active"}, {"pricing_plans", "is_deleted"},
      {"resources", "is_deleted"},    {"reservations", "is_deleted"}, {"sessions", "is_deleted"},
      {"sessions", "is_suspicious"},  {"tournaments", "is_deleted"},  {"iot_devices", "is_active"},
  };
  sync([&](AppDatabase& d) {
    // Needed for the test to mean anything: a CHECK runs only on rows that the UPDATE touches, and
    // an empty table would accept the 2. The seed has a row in each table listed above.
    seedVenue(d);
    for (const auto& [table, column] : flags) {
      // Table and column names cannot be bound as parameters, so they are joined into the text
      // from the constants above. Only the value is bound.
      const std::string update = std::string("UPDATE ") + table + " SET " + column + " = ?";
      const auto error = sqliteErrorOf([&] { d.execute(update, {2}); });
      ASSERT_TRUE(error.has_value()) << table << "." << column;
      EXPECT_EQ(error->extendedCode(), kCheckViolation) << table << "." << column;
      // The same statement with 1 goes through, which shows that only the value 2 was at fault.
      EXPECT_NO_THROW(d.execute(update, {1})) << table << "." << column;
    }
  });
}

// ---- Defaults and what a write must carry ----

TEST_F(VenueTables, InsertsWithOnlyTheRequiredFieldsTakeTheDefaults) {
  // Columns and expected values are matched by position, and {} stands for null. In the first case
  // the lone 1 is locked_rounding_minutes, the fourth name. The order of the cases matters: the
  // participant and the match name tournament 105, which the case before them stores.
  const std::vector<testing::DefaultsCase> cases = {
      {"sessions", [](AppDatabase& d) { d.sessions().insert(newSession(testId(100), kResource, "active")); },
       "total_cost, locked_hourly_rate, locked_minimum_charge, locked_rounding_minutes, loyalty_discount, "
       "accumulated_seconds, paused_duration_seconds, start_trigger, end_trigger, is_deleted, is_suspicious, "
       "end_time, customer_id, pricing_plan_id, billing_mode, fixed_price, reservation_id, membership_id, "
       "last_observed_at, employee_id, voided_at, synced_at",
       {0, 0, 0, 1, 0, 0, 0, "manual", "manual", 0, 0, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {}}},
      {"reservations", [](AppDatabase& d) { d.reservations().insert(newReservation(testId(101), kResource)); },
       "source, deposit_amount, deposit_status, reminder_status, is_deleted, customer_id, pricing_plan_id, "
       "waitlist_rank, recurrence_rule, notes, synced_at",
       {"staff", 0, "none", "none", 0, {}, {}, {}, {}, {}, {}}},
      {"pricing_plans",
       [](AppDatabase& d) { d.pricingPlans().insert(PricingPlansCompanion::insert(testId(102), "ساعة", 4000, kNow, kNow)); },
       "billing_mode, minimum_charge, rounding_increment_minutes, is_active, is_deleted, fixed_price, "
       "applies_to_category, activity_id, synced_at",
       {"hourly", 0, 1, 1, 0, {}, {}, {}, {}}},
      {"resources", [](AppDatabase& d) { d.resources().insert(newResource(testId(103))); },
       "category, is_deleted, zone, pricing_plan_id, activity_id, image_path, synced_at",
       {"gaming", 0, {}, {}, {}, {}, {}}},
      {"activities",
       [](AppDatabase& d) { d.activities().insert(ActivitiesCompanion::insert(testId(104), "شطرنج", kNow, kNow)); },
       "sort_order, is_archived", {0, 0}},
      {"tournaments",
       [](AppDatabase& d) { d.tournaments().insert(TournamentsCompanion::insert(testId(105), "كأس", "FIFA", 16, kNow, kNow)); },
       "status, entry_fee, is_deleted, prize, winner_participant_id, starts_at, synced_at",
       {"draft", 0, 0, {}, {}, {}, {}}},
      {"tournament_participants",
       [](AppDatabase& d) {
         // Tournament 105 comes from the tournaments case, so this one cannot run before it or
         // alone.
         d.tournamentParticipants().insert(TournamentParticipantsCompanion::insert(testId(106), testId(105), "Ali", kNow, kNow));
       },
       "status, customer_id, phone, seed, synced_at", {"active", {}, {}, {}, {}}},
      {"tournament_matches",
       [](AppDatabase& d) {
         d.tournamentMatches().insert(TournamentMatchesCompanion::insert(testId(107), testId(105), 2, 1, kNow, kNow));
       },
       "status, player_one_participant_id, player_two_participant_id, player_one_score, player_two_score, "
       "winner_participant_id, played_at, synced_at",
       {"pending", {}, {}, {}, {}, {}, {}, {}}},
  };
  sync([&](AppDatabase& d) {
    // The booking names kUser, and the booking and the session stand on kResource, so these two
    // rows must be there before the cases run.
    seedUser(d, kUser, "reception");
    d.resources().insert(newResource(kResource));
    // The rows stay in the database afterwards, and the lookups below read them by the same ids.
    testing::expectDefaults(d, cases);
    // Every row reads back through its row class.
    EXPECT_EQ(d.sessions().lookup("WHERE id = ?", {testId(100)})->lockedRoundingMinutes, 1);
    EXPECT_FALSE(d.reservations().lookup("WHERE id = ?", {testId(101)})->isDeleted);
    EXPECT_TRUE(d.pricingPlans().lookup("WHERE id = ?", {testId(102)})->isActive);
    EXPECT_EQ(d.tournamentMatches().list().size(), 1U);
  });
}

// These checks need no database: validateIntegrity() gets a companion and returns a report. The
// bounds are tried at the limit and one past it where both matter.
TEST(VenueValidation, LengthBoundsAreCheckedBeforeAWrite) {
  const auto longText = [](int n) { return QString(n, QLatin1Char('x')); };
  // Starts from a valid row and changes one thing, so that a report can only be about the changed
  // field. The same goes for reservationWith.
  const auto resourceWith = [](const std::function<void(ResourcesCompanion&)>& change) {
    ResourcesCompanion c = newResource(kResource);
    change(c);
    return Resources::validateIntegrity(c, true);
  };
  const auto reservationWith = [](const std::function<void(ReservationsCompanion&)>& change) {
    ReservationsCompanion c = newReservation(kReservation, kResource);
    change(c);
    return Reservations::validateIntegrity(c, true);
  };
  // Each row gives a label, a report, and the field and message expected, with two nullptr for an
  // empty report. An empty zone passes while an empty image path does not, because zone has only
  // an upper bound. Ids have both bounds at 36, so 35 and 37 fail on different sides.
  testing::expectReports({
      {"empty zone", resourceWith([](auto& c) { c.zone = std::optional(QString()); }), nullptr, nullptr},
      {"zone of 100", resourceWith([&](auto& c) { c.zone = std::optional(longText(100)); }), nullptr, nullptr},
      {"zone of 101", resourceWith([&](auto& c) { c.zone = std::optional(longText(101)); }), "zone",
       "Must at most be 100 characters long."},
      {"empty image path", resourceWith([](auto& c) { c.imagePath = std::optional(QString()); }), "imagePath",
       "Must at least be 1 characters long."},
      {"image path of 120", resourceWith([&](auto& c) { c.imagePath = std::optional(longText(120)); }), nullptr, nullptr},
      {"image path of 121", resourceWith([&](auto& c) { c.imagePath = std::optional(longText(121)); }), "imagePath",
       "Must at most be 120 characters long."},
      {"empty resource name", resourceWith([](auto& c) { c.name = QString(); }), "name",
       "Must at least be 1 characters long."},
      {"resource id of 35", resourceWith([&](auto& c) { c.id = longText(35); }), "id",
       "Must at least be 36 characters long."},
      {"resource id of 37", resourceWith([&](auto& c) { c.id = longText(37); }), "id",
       "Must at most be 36 characters long."},
      {"booking name of 200", reservationWith([&](auto& c) { c.customerName = longText(200); }), nullptr, nullptr},
      {"booking name of 201", reservationWith([&](auto& c) { c.customerName = longText(201); }), "customerName",
       "Must at most be 200 characters long."},
      {"booking phone of 51", reservationWith([&](auto& c) { c.customerPhone = longText(51); }), "customerPhone",
       "Must at most be 50 characters long."},
      {"empty booking phone", reservationWith([](auto& c) { c.customerPhone = QString(); }), "customerPhone",
       "Must at least be 1 characters long."},
      {"notes of any length", reservationWith([&](auto& c) { c.notes = std::optional(longText(5000)); }), nullptr,
       nullptr},
      {"session customer of 201",
       Sessions::validateIntegrity(SessionsCompanion::insert(kSession, kResource, longText(201), kNow, "active", kNow, kNow),
                                   true),
       "customerName", "Must at most be 200 characters long."},
      {"activity name of 101",
       Activities::validateIntegrity(ActivitiesCompanion::insert(kActivity, longText(101), kNow, kNow), true), "name",
       "Must at most be 100 characters long."},
      {"tournament game of 101",
       Tournaments::validateIntegrity(TournamentsCompanion::insert(kTournament, "كأس", longText(101), 8, kNow, kNow), true),
       "game", "Must at most be 100 characters long."},
      {"participant phone left empty",
       [] {
         auto c = TournamentParticipantsCompanion::insert(testId(61), kTournament, "Mona", kNow, kNow);
         // A present empty text and not a null. The field may be null, but once it is given it
         // needs at least one character.
         c.phone = std::optional(QString());
         return TournamentParticipants::validateIntegrity(c, true);
       }(),
       "phone", "Must at least be 1 characters long."},
      {"match slot of 35",
       [&] {
         // The enclosing lambda captures by reference because it uses longText. It is called on
         // the spot, so the row holds the finished report.
         auto c = TournamentMatchesCompanion::insert(testId(62), kTournament, 1, 1, kNow, kNow);
         c.playerOneParticipantId = std::optional(longText(35));
         return TournamentMatches::validateIntegrity(c, true);
       }(),
       "playerOneParticipantId", "Must at least be 36 characters long."},
      {"a pricing option without its plan",
       [] {
         // Begins with nothing present and sets only the resource, so the missing plan is the
         // single failure.
         ResourcePricingOptionsCompanion c;
         c.resourceId = kResource;
         return ResourcePricingOptions::validateIntegrity(c, true);
       }(),
       "pricingPlanId", "This value was required, but isn't present"},
  });

  // An update is checked too, for the columns it carries.
  ResourcesCompanion update;
  update.id = longText(35);
  // One failure, for the short id. The required columns that are absent are not reported, because
  // this is not an insert.
  EXPECT_EQ(Resources::validateIntegrity(update, false).size(), 1U);
}

// Follows one resource through two write-backs: a full one that changes two fields, then one that
// leaves three out.
TEST_F(VenueTables, AWholeRowWriteBackResetsOnlyWhatItLeavesOut) {
  const auto [edited, replaced] = sync([](AppDatabase& d) {
    ResourcesCompanion original = newResource(kResource);
    original.category = QStringLiteral("tables");
    original.zone = std::optional<QString>(QStringLiteral("الدور الأول"));
    original.imagePath = std::optional<QString>(QStringLiteral("media/resource_images/a.png"));
    d.resources().insert(original);
    // Moves the flag off its default, so that the later reset to 0 can be seen.
    d.execute("UPDATE resources SET is_deleted = 1");

    // The status change: every column present, one replaced.
    const ResourceModel stored = *d.resources().lookup("WHERE id = ?", {kResource});
    // copyWith() keeps the fields it is not given. The empty optional for zone is a present null,
    // so it clears the column; an absent value would not.
    d.resources().replace(stored.toCompanion().copyWith({.status = QStringLiteral("maintenance"),
                                                         .zone = std::optional<QString>()}));
    const ResourceModel afterEdit = *d.resources().lookup("WHERE id = ?", {kResource});

    // A write-back without category, is_deleted and image_path: the first two have defaults.
    ResourcesCompanion partial = afterEdit.toCompanion().copyWith(
        {.category = Value<QString>::absent(), .imagePath = Value<std::optional<QString>>::absent(),
         .isDeleted = Value<bool>::absent()});
    // Of the three absent columns, category and is_deleted go back to their defaults. image_path
    // has none, so the stored path stays.
    d.resources().replace(partial);
    return std::make_pair(afterEdit, *d.resources().lookup("WHERE id = ?", {kResource}));
  });
  EXPECT_EQ(edited.status, "maintenance");
  EXPECT_EQ(edited.zone, std::nullopt);  // a present null is written as null
  EXPECT_EQ(edited.category, "tables");
  // The first write-back carried the flag as stored, so replacing a whole row does not undelete
  // it.
  EXPECT_TRUE(edited.isDeleted);
  // gaming is the column's default and replaces the tables value that the row held before.
  EXPECT_EQ(replaced.category, "gaming");
  EXPECT_FALSE(replaced.isDeleted);
  // Left out and without a default, so it keeps its old value. A caller that wants it cleared must
  // pass a present null, as was done for zone.
  EXPECT_EQ(replaced.imagePath, std::optional<QString>("media/resource_images/a.png"));
}

TEST_F(VenueTables, ADeviceRowReadsBackThoughNothingWritesIt) {
  const auto device = sync([](AppDatabase& d) {
    d.resources().insert(newResource(kDeviceResource));
    // Only the five columns without a default or a null are given. The resource goes in first
    // because the device refers to it.
    d.execute("INSERT INTO iot_devices (id, resource_id, device_type, created_at, updated_at) VALUES (?, ?, ?, ?, ?)",
              {kDevice, kDeviceResource, "relay", kNow, kNow});
    return d.iotDevices().list();
  });
  ASSERT_EQ(device.size(), 1U);
  EXPECT_TRUE(device[0].isActive);
  EXPECT_FALSE(device[0].macAddress || device[0].lastSeenAt || device[0].syncedAt);
  const auto json = device[0].toJson();
  // Null fields stay in the object, so the count is the full 11 even for a row that has only its
  // required columns set.
  EXPECT_EQ(json.size(), 11U);
  // The moment survives the trip through the text column and comes out as the same number of
  // milliseconds.
  EXPECT_EQ(json["createdAt"].get<int64_t>(), kNow.millisecondsSinceEpoch());
  EXPECT_TRUE(json["macAddress"].is_null());
}

}  // namespace
}  // namespace orvanta
