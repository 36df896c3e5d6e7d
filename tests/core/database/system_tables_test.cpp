/*
 * Pins down the schema and write rules of the settings, audit, print job, report and permission
 * tables. Two tests need no database: one compares CREATE texts, the other runs validateIntegrity
 * on companions. The rest go through sync, which hands them the AppDatabase where they insert rows
 * and read back defaults, foreign key effects, constraint errors and upsert results. Rows that
 * refer to a user or schedule need that parent stored first, which is why seedUser comes before
 * grants.
 */
#include "core/database/app_database.h"
#include "core/database/table_json.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/print_jobs_table.h"
#include "core/database/tables/report_delivery_outbox_table.h"
#include "core/database/tables/report_schedules_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/database/tables/users_table.h"

#include "support/table_fixture.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvanta {
namespace {

using testing::foreignKeysOf;
using testing::kCheckViolation;
using testing::isForeignKeyRefusal;
using testing::rolledBack;
using testing::sqliteErrorOf;
using testing::testId;

// A fixed time lets the tests compare stored timestamps for equality.
const DateTime kSystemNow = DateTime::local(2024, 5, 1, 9, 15);
const QString kSystemUser = testId(1);
const QString kSchedule = testId(2);

// Only the length matters: text(100) sits on a bound of 100 and text(101) is one past it.
QString text(int length) { return QString(length, QLatin1Char('x')); }

// The export format is set after the factory call, so the pdf that the defaults test reads back
// comes from here and not from a column default.
ReportSchedulesCompanion newSchedule(const QString& id) {
  ReportSchedulesCompanion c =
      ReportSchedulesCompanion::insert(id, "Owner daily accounting email", "accounting", "daily", "email",
                                       "owner@example.com", kSystemNow.addDays(1), kSystemNow, kSystemNow);
  c.exportFormat = QStringLiteral("pdf");
  return c;
}

// The source id testId(99) needs no stored row, since print_jobs has no foreign key. Paper width,
// status and attempts stay unset so that their defaults can be seen.
PrintJobsCompanion newPrintJob(const QString& id) {
  return PrintJobsCompanion::insert(id, "sale", testId(99), "receipt text", kSystemNow, kSystemNow);
}

class SystemTables : public testing::TableFixture {
 protected:
  // Must run before a grant or an audit entry names kSystemUser, or the foreign key refuses the
  // insert.
  static void seedUser(AppDatabase& d) {
    d.users().insert(UsersCompanion::insert(kSystemUser, "manager", "hash", "admin", kSystemNow, kSystemNow));
  }
};

// The comparison is on exact text, so a changed column order, default or delete action fails here.
// IF NOT EXISTS leaves a table that already exists as it is, so an edited definition does not
// reach it by running the statement again.
TEST(SystemSchema, CreateTextsAreExact) {
  testing::expectCreateTexts({
      {UserPermissionGrants::definition(),
       "CREATE TABLE IF NOT EXISTS \"user_permission_grants\" (\"user_id\" TEXT NOT NULL REFERENCES users (id) ON "
       "DELETE CASCADE, \"permission\" TEXT NOT NULL, \"granted\" INTEGER NOT NULL CHECK (\"granted\" IN (0, 1)), "
       "PRIMARY KEY (\"user_id\", \"permission\"));"},
      {Settings::definition(),
       "CREATE TABLE IF NOT EXISTS \"settings\" (\"key\" TEXT NOT NULL, \"value\" TEXT NOT NULL, \"data_type\" TEXT "
       "NOT NULL, \"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, PRIMARY KEY (\"key\"));"},
      {ReportDeliveryOutbox::definition(),
       "CREATE TABLE IF NOT EXISTS \"report_delivery_outbox\" (\"id\" TEXT NOT NULL, \"schedule_id\" TEXT NULL "
       "REFERENCES report_schedules (id) ON DELETE SET NULL, \"report_type\" TEXT NOT NULL, \"channel\" TEXT NOT "
       "NULL, \"recipient\" TEXT NOT NULL, \"file_path\" TEXT NULL, \"status\" TEXT NOT NULL DEFAULT 'queued', "
       "\"attempts\" INTEGER NOT NULL DEFAULT 0, \"error_message\" TEXT NULL, \"due_at\" TEXT NOT NULL, \"sent_at\" "
       "TEXT NULL, \"created_at\" TEXT NOT NULL, \"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, PRIMARY KEY "
       "(\"id\"));"},
  });
}

// Comparing whole sets catches a missing key as well as an unexpected one. Settings, print_jobs
// and report_schedules are queried too, although no key is expected from them, so adding one there
// also fails.
TEST_F(SystemTables, EveryForeignKeyCarriesItsDeleteAction) {
  const std::set<testing::ForeignKey> expected = {
      {"user_permission_grants", "user_id", "users", "id", "CASCADE"},
      {"audit_logs", "user_id", "users", "id", "SET NULL"},
      {"report_delivery_outbox", "schedule_id", "report_schedules", "id", "SET NULL"},
  };
  const auto actual = sync([](AppDatabase& d) {
    std::set<testing::ForeignKey> keys;
    for (const char* table : {"user_permission_grants", "audit_logs", "settings", "print_jobs", "report_schedules",
                              "report_delivery_outbox"}) {
      keys.merge(foreignKeysOf(d, table));
    }
    return keys;
  });
  EXPECT_EQ(actual, expected);
}

// In each case the column names and expected values pair up by position, and {} stands for a
// column with no value.
TEST_F(SystemTables, InsertsWithOnlyTheRequiredFieldsTakeTheDefaults) {
  const std::vector<testing::DefaultsCase> cases = {
      {"print_jobs",
       [](AppDatabase& d) {
         PrintJobsCompanion c = newPrintJob(testId(10));
         // Setting one defaulted column must leave the others on their defaults. The next case
         // leaves the width out and expects 80.
         c.paperWidthMm = int64_t{58};
         d.printJobs().insert(c);
       },
       "paper_width_mm, status, attempts, printer_type, error_message, printed_at, synced_at",
       {58, "queued", 0, "escpos", {}, {}, {}}},
      {"print_jobs", [](AppDatabase& d) { d.printJobs().insert(newPrintJob(testId(11))); }, "paper_width_mm", {80}},
      {"report_schedules", [](AppDatabase& d) { d.reportSchedules().insert(newSchedule(testId(12))); },
       "is_enabled, is_deleted, export_format, last_run_at, synced_at", {1, 0, "pdf", {}, {}}},
      {"audit_logs",
       [](AppDatabase& d) {
         // No user is seeded in this test. The entry is accepted because a NULL user_id is not
         // checked against users.
         d.auditLogs().insert(AuditLogsCompanion::insert(testId(13), "create", "resource", kSystemNow));
       },
       "user_id, entity_id, old_value, new_value, ip_address, device_info, synced_at", {{}, {}, {}, {}, {}, {}, {}}},
      {"report_delivery_outbox",
       [](AppDatabase& d) {
         // The schedule id stays unset, so no report_schedules row is needed, while status and
         // attempts come from the column defaults queued and 0.
         ReportDeliveryOutboxCompanion c;
         c.id = testId(14);
         c.reportType = QStringLiteral("accounting");
         c.channel = QStringLiteral("email");
         c.recipient = QStringLiteral("owner@example.com");
         c.dueAt = kSystemNow;
         c.createdAt = kSystemNow;
         c.updatedAt = kSystemNow;
         d.reportDeliveryOutbox().insert(c);
       },
       "status, attempts, schedule_id, file_path, error_message, sent_at", {"queued", 0, {}, {}, {}, {}}},
  };
  sync([&](AppDatabase& d) {
    testing::expectDefaults(d, cases);
    // The result is dereferenced unchecked, so this relies on the audit case above having stored
    // its row in the same database.
    const AuditLogModel audit = *d.auditLogs().lookup("WHERE id = ?", {testId(13)});
    EXPECT_FALSE(audit.userId.has_value());
    EXPECT_EQ(audit.createdAt, kSystemNow);
    EXPECT_TRUE(d.reportSchedules().lookup("WHERE id = ?", {testId(12)})->isEnabled);
  });
}

// Validation works on the companion alone, so no table or parent row is needed.
TEST(SystemValidation, LengthBoundsAndRequiredFieldsAreCheckedBeforeAWrite) {
  // Each helper varies only the fields under test and keeps the rest valid, so a reported failure
  // can be tied to its argument.
  const auto setting = [](const QString& key, const QString& dataType) {
    return Settings::validateIntegrity(SettingsCompanion::insert(key, "", dataType, kSystemNow), true);
  };
  const auto schedule = [](const QString& recipient) {
    ReportSchedulesCompanion c = newSchedule(kSchedule);
    c.recipient = recipient;
    return ReportSchedules::validateIntegrity(c, true);
  };
  // No user id and an empty one differ: std::nullopt passes, while QString() counts as a present
  // value and breaks the minimum length of 1.
  const auto audit = [](const QString& action, std::optional<QString> userId) {
    AuditLogsCompanion c = AuditLogsCompanion::insert(testId(5), action, "session", kSystemNow);
    c.userId = userId;
    return AuditLogs::validateIntegrity(c, true);
  };
  // The user id has equal lower and upper bounds: 35 characters is too short and 37 too long,
  // which leaves 36.
  const auto grant = [](const QString& userId) {
    return UserPermissionGrants::validateIntegrity(UserPermissionGrantsCompanion::insert(userId, "viewSessions", true),
                                                   true);
  };
  const auto printJob = [](const QString& sourceType, const QString& sourceId) {
    PrintJobsCompanion c = newPrintJob(testId(6));
    c.sourceType = sourceType;
    c.sourceId = sourceId;
    return PrintJobs::validateIntegrity(c, true);
  };
  // Each row gives a label, the report, the field it should name and the message, with two nullptr
  // meaning that nothing is reported. Fields appear under their companion names, such as dataType,
  // not the column name data_type.
  testing::expectReports({
      {"setting key of 100 and an empty value", setting(text(100), "int"), nullptr, nullptr},
      {"setting key of 101", setting(text(101), "int"), "key", "Must at most be 100 characters long."},
      {"empty setting key", setting("", "int"), "key", "Must at least be 1 characters long."},
      {"data type of 51", setting("loyalty_enabled", text(51)), "dataType", "Must at most be 50 characters long."},
      {"recipient of 300", schedule(text(300)), nullptr, nullptr},
      {"recipient of 301", schedule(text(301)), "recipient", "Must at most be 300 characters long."},
      {"empty recipient", schedule(""), "recipient", "Must at least be 1 characters long."},
      {"action of 100", audit(text(100), std::nullopt), nullptr, nullptr},
      {"action of 101", audit(text(101), std::nullopt), "action", "Must at most be 100 characters long."},
      {"empty user id", audit("create", QString()), "userId", "Must at least be 1 characters long."},
      {"grant user id of 35", grant(text(35)), "userId", "Must at least be 36 characters long."},
      {"grant user id of 37", grant(text(37)), "userId", "Must at most be 36 characters long."},
      {"print source id of 101", printJob("sale", text(101)), "sourceId", "Must at most be 100 characters long."},
      {"empty print source type", printJob("", testId(7)), "sourceType", "Must at least be 1 characters long."},
  });

  // The outbox has no insert form; an empty companion names each of its seven required fields.
  const ValidationReport outbox = ReportDeliveryOutbox::validateIntegrity(ReportDeliveryOutboxCompanion(), true);
  // The list comparison depends on order, so the report must name the fields in this sequence.
  // Nullable and defaulted fields such as scheduleId and status must not appear.
  QStringList fields;
  for (const auto& [field, failure] : outbox) {
    fields << field;
    EXPECT_EQ(failure, "This value was required, but isn't present");
  }
  EXPECT_EQ(fields, QStringList({"id", "reportType", "channel", "recipient", "dueAt", "createdAt", "updatedAt"}));
}

// One sync call holds all the steps because they share the seeded rows. Parents go in before
// children: the user before the grant and audit entry, the schedule before the outbox row.
TEST_F(SystemTables, DeletesFollowEachForeignKeyActionAndFlagsStayZeroOrOne) {
  sync([](AppDatabase& d) {
    seedUser(d);
    d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(kSystemUser, "viewReports", true));
    AuditLogsCompanion entry = AuditLogsCompanion::insert(testId(20), "update", "resource", kSystemNow);
    entry.userId = std::optional(kSystemUser);
    d.auditLogs().insert(entry);
    d.reportSchedules().insert(newSchedule(kSchedule));
    d.execute("INSERT INTO report_delivery_outbox (id, schedule_id, report_type, channel, recipient, due_at, "
              "created_at, updated_at) VALUES (?, ?, 'accounting', 'email', 'owner@example.com', ?, ?, ?)",
              {testId(21), kSchedule, kSystemNow, kSystemNow, kSystemNow});

    // Undoing the delete brings the grant back for the UPDATE checks below. An UPDATE that touches
    // no rows breaks no CHECK, so those would otherwise raise no error. Inside the block, CASCADE
    // removes the grant, while SET NULL keeps the audit entry and clears its user.
    rolledBack(d, [&] {
      d.execute("DELETE FROM users WHERE id = ?", {kSystemUser});
      EXPECT_EQ(d.userPermissionGrants().list().size(), 0U);
      EXPECT_EQ(d.auditLogs().list().size(), 1U);
      EXPECT_FALSE(d.auditLogs().list().at(0).userId.has_value());
    });
    // Deleting the schedule keeps the outbox row and clears only its link.
    rolledBack(d, [&] {
      d.execute("DELETE FROM report_schedules WHERE id = ?", {kSchedule});
      EXPECT_FALSE(d.reportDeliveryOutbox().list().at(0).scheduleId.has_value());
    });

    // No users row has testId(9), so the insert must fail on the foreign key.
    const auto missingUser = sqliteErrorOf(
        [&] { d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(testId(9), "viewReports", true)); });
    ASSERT_TRUE(missingUser.has_value());
    EXPECT_TRUE(isForeignKeyRefusal(*missingUser));

    // The value 2 lies outside the allowed 0 and 1. It is sent as raw SQL because the flags are
    // bool in the models and could not carry it.
    for (const char* update : {"UPDATE report_schedules SET is_enabled = ?", "UPDATE report_schedules SET is_deleted = ?",
                               "UPDATE user_permission_grants SET granted = ?"}) {
      const auto error = sqliteErrorOf([&] { d.execute(update, {2}); });
      ASSERT_TRUE(error.has_value()) << update;
      EXPECT_EQ(error->extendedCode(), kCheckViolation) << update;
    }
  });
}

// Settings are keyed by key alone, grants by user and permission together. Two writes to
// loyalty_enabled therefore leave one row, and three grant writes leave two.
TEST_F(SystemTables, UpsertsKeepOneRowPerKey) {
  const auto [settings, grants] = sync([](AppDatabase& d) {
    seedUser(d);
    d.settings().upsert(SettingsCompanion::insert("loyalty_enabled", "false", "bool", kSystemNow));
    d.settings().upsert(SettingsCompanion::insert("loyalty_enabled", "true", "bool", kSystemNow.addSeconds(60)));
    d.userPermissionGrants().upsert(UserPermissionGrantsCompanion::insert(kSystemUser, "viewReports", true));
    d.userPermissionGrants().upsert(UserPermissionGrantsCompanion::insert(kSystemUser, "viewReports", false));
    d.userPermissionGrants().upsert(UserPermissionGrantsCompanion::insert(kSystemUser, "viewSessions", true));
    return std::make_pair(d.settings().list(), d.userPermissionGrants().list("ORDER BY permission"));
  });
  ASSERT_EQ(settings.size(), 1U);
  EXPECT_EQ(settings[0].value, "true");
  // The later time shows that the second upsert replaced the timestamp along with the value.
  EXPECT_EQ(settings[0].updatedAt, kSystemNow.addSeconds(60));
  ASSERT_EQ(grants.size(), 2U);
  // Ordering by permission puts viewReports before viewSessions, so index 0 is the grant that was
  // written twice, holding the second value, false.
  EXPECT_EQ(grants[0], (UserPermissionGrantModel{kSystemUser, "viewReports", false}));
  // The flag is stored as 0 or 1 but must appear in JSON as false, not 0.
  EXPECT_EQ(grants[0].toJson().dump(),
            "{\"userId\":\"" + kSystemUser.toStdString() + "\",\"permission\":\"viewReports\",\"granted\":false}");

  // A pair stored twice by a plain insert is refused by the key.
  const auto error = sync([](AppDatabase& d) {
    // The viewSessions grant from the first sync call is still stored. A different granted value
    // does not help, because the key covers only user and permission.
    return sqliteErrorOf(
        [&] {
          d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(kSystemUser, "viewSessions", false));
        });
  });
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(error->isUniqueViolation());
}

}  // namespace
}  // namespace orvanta
