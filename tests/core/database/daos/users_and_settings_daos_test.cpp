/*
 * Checks the data access objects for accounts, permission grants, audit logs and settings against
 * a SQLite database supplied by a table fixture. The tests hand their work to sync(), which runs a
 * lambda with an AppDatabase and passes back what it returns. They write through the DAOs and read
 * back the same way, or by raw SQL where a DAO read would hide the row, as with deleted accounts.
 * Writes that must be refused go through sqliteErrorOf, whose result holds the SQLite error.
 */
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/settings_dao.h"
#include "core/database/daos/user_permission_grants_dao.h"
#include "core/database/daos/users_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/database/tables/users_table.h"

#include "support/table_fixture.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::sqliteErrorOf;
using testing::TableFixture;
using testing::testId;

// Both timestamps get the same fixed instant, so a later write that stamps updatedAt shows up as
// updatedAt being greater than createdAt. The id is derived from n; n and the username must each
// be new within a test, or the insert is refused.
UsersCompanion account(int n, const QString& username) {
  const DateTime at = DateTime::local(2025, 1, 1, 9);
  UsersCompanion c = UsersCompanion::insert(testId(n), username, QStringLiteral("hash"), QStringLiteral("employee"), at, at);
  c.isActive = true;
  c.failedLoginAttempts = int64_t{0};
  return c;
}

class SystemDaos : public TableFixture {};

TEST_F(SystemDaos, UserReadsLeaveDeletedAccountsOut) {
  sync([](AppDatabase& d) {
    UsersDao& users = d.usersDao();
    users.insertUser(account(1, QStringLiteral("mona")));
    UsersCompanion inactive = account(2, QStringLiteral("karim"));
    inactive.isActive = false;
    users.insertUser(inactive);
    users.insertUser(account(3, QStringLiteral("gone")));
    // The DAO's write methods return the number of rows changed, so 1 means that exactly this
    // account was marked.
    EXPECT_EQ(users.softDeleteUser(testId(3)), 1);

    // Three rows are stored. The active list drops both karim (inactive) and gone (deleted) and
    // leaves one id, while countUsers drops only the deleted row and gives 2.
    std::vector<QString> active;
    for (const UserModel& u : users.getAllActiveUsers()) active.push_back(u.id);
    EXPECT_EQ(active, std::vector<QString>{testId(1)});
    EXPECT_EQ(users.countUsers(), 2);

    // An empty expectedId means that the lookup must find nothing.
    struct Case {
      const char* name;
      std::optional<UserModel> found;
      std::optional<QString> expectedId;
    };
    // The lookups run while the array is built, so they share one state of the table. An inactive
    // account is still found by id, a deleted one is not. Usernames match exactly: neither "Mona"
    // nor " mona" finds "mona".
    const Case cases[] = {
        {"by id", users.getUserById(testId(1)), testId(1)},
        {"inactive by id", users.getUserById(testId(2)), testId(2)},
        {"deleted by id", users.getUserById(testId(3)), std::nullopt},
        {"by name", users.getUserByUsername(QStringLiteral("mona")), testId(1)},
        {"name in other case", users.getUserByUsername(QStringLiteral("Mona")), std::nullopt},
        {"name with blanks", users.getUserByUsername(QStringLiteral(" mona")), std::nullopt},
        {"deleted by name", users.getUserByUsername(QStringLiteral("gone")), std::nullopt},
    };
    for (const Case& c : cases) {
      // Both sides are reduced to an optional id, so a wrong hit and an unexpected miss fail in
      // the same comparison.
      EXPECT_EQ(c.found ? std::optional<QString>(c.found->id) : std::nullopt, c.expectedId) << c.name;
    }

    // The name of a deleted account stays taken.
    const auto refused = sqliteErrorOf([&] { users.insertUser(account(4, QStringLiteral("gone"))); });
    // A fatal assertion, because the next line dereferences the result. It leaves only this
    // lambda.
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->extendedCode(), testing::kUniqueViolation);
    EXPECT_EQ(users.countUsers(), 2);
  });
}

TEST_F(SystemDaos, LoginBookkeepingWritesOnlyItsColumns) {
  sync([](AppDatabase& d) {
    UsersDao& users = d.usersDao();
    users.insertUser(account(1, QStringLiteral("mona")));
    // Later compared for equality, so the lock time has to come back from storage with no loss of
    // precision.
    const DateTime until = DateTime::now().addSeconds(1800);

    EXPECT_EQ(users.updateFailedLoginAttempts(testId(1), 5), 1);
    EXPECT_EQ(users.lockUser(testId(1), until), 1);
    UserModel u = *users.getUserById(testId(1));
    EXPECT_EQ(u.failedLoginAttempts, 5);
    EXPECT_EQ(u.lockedUntil, until);
    // createdAt still holds the instant from account(), so a strict comparison works however
    // quickly the test runs.
    EXPECT_GT(u.updatedAt, u.createdAt);

    // Recording a login takes the counter from 5 to 0 and stamps lastLoginAt and updatedAt with
    // one and the same instant.
    EXPECT_EQ(users.updateLastLogin(testId(1)), 1);
    u = *users.getUserById(testId(1));
    EXPECT_EQ(u.failedLoginAttempts, 0);
    EXPECT_EQ(u.lockedUntil, until);  // a successful login leaves the lock as it is
    ASSERT_TRUE(u.lastLoginAt.has_value());
    EXPECT_EQ(*u.lastLoginAt, u.updatedAt);

    // The counter is raised again so that the 0 read below can only come from unlockUser, not from
    // the login above.
    EXPECT_EQ(users.updateFailedLoginAttempts(testId(1), 2), 1);
    EXPECT_EQ(users.unlockUser(testId(1)), 1);
    u = *users.getUserById(testId(1));
    EXPECT_EQ(u.failedLoginAttempts, 0);
    EXPECT_EQ(u.lockedUntil, std::nullopt);

    // Writes by id match a deleted account too, and an unknown id changes nothing.
    EXPECT_EQ(users.softDeleteUser(testId(1)), 1);
    EXPECT_EQ(users.unlockUser(testId(1)), 1);
    // Read by raw SQL because getUserById skips deleted accounts. Soft deletion clears is_active
    // as well as setting is_deleted, and the unlock that followed restored neither.
    const auto row = d.selectOne("SELECT is_active, is_deleted FROM users WHERE id = ?", {testId(1)});
    EXPECT_EQ(row->at(0).toInt(), 0);
    EXPECT_EQ(row->at(1).toInt(), 1);
    for (int changed : {users.updateLastLogin(testId(9)), users.updateFailedLoginAttempts(testId(9), 1),
                        users.lockUser(testId(9), until), users.unlockUser(testId(9)), users.softDeleteUser(testId(9))}) {
      EXPECT_EQ(changed, 0);
    }
  });
}

TEST_F(SystemDaos, UpdateUserReplacesTheWholeRowAfterCheckingIt) {
  sync([](AppDatabase& d) {
    UsersDao& users = d.usersDao();
    users.insertUser(account(1, QStringLiteral("mona")));
    // Raw SQL sets just this flag; softDeleteUser would clear is_active too.
    d.execute("UPDATE users SET is_deleted = 1 WHERE id = ?", {testId(1)});

    UsersCompanion partial;
    partial.id = testId(1);
    partial.username = QStringLiteral("mona2");
    // Only the id and the username are present, so a full replacement lacks required columns. The
    // check throws before anything is written, which the unchanged name below confirms.
    EXPECT_THROW(users.updateUser(partial), InvalidDataException);
    EXPECT_EQ(d.selectOne("SELECT username FROM users")->at(0).toText(), "mona");

    // The row is marked deleted, so it is mapped from raw SQL; getUserById would return nothing.
    UserModel stored = mapRow<UserModel>(*d.selectOne("SELECT * FROM users"));
    UsersCompanion whole = stored.toCompanion();
    whole.username = QStringLiteral("mona2");
    whole.isDeleted = Value<bool>::absent();  // absent with a default: reset to it
    EXPECT_TRUE(users.updateUser(whole));
    // This read finds the row only because the replacement set the deleted flag back to false.
    const UserModel after = *users.getUserById(testId(1));
    EXPECT_EQ(after.username, "mona2");
    EXPECT_FALSE(after.isDeleted);
  });
}

TEST_F(SystemDaos, GrantUpsertKeepsOneRowPerUserAndRight) {
  sync([](AppDatabase& d) {
    // Grants refer to accounts by foreign key, so both users must exist before the first grant is
    // written.
    d.usersDao().insertUser(account(1, QStringLiteral("mona")));
    d.usersDao().insertUser(account(2, QStringLiteral("karim")));
    UserPermissionGrantsDao& grants = d.userPermissionGrantsDao();
    grants.upsertGrant(UserPermissionGrantsCompanion::insert(testId(1), QStringLiteral("processRefund"), true));
    // Same user and right as the call above: the stored row changes from granted to not granted.
    // Four calls therefore leave three rows, two of them for user 1.
    grants.upsertGrant(UserPermissionGrantsCompanion::insert(testId(1), QStringLiteral("processRefund"), false));
    grants.upsertGrant(UserPermissionGrantsCompanion::insert(testId(1), QStringLiteral("viewUsers"), true));
    grants.upsertGrant(UserPermissionGrantsCompanion::insert(testId(2), QStringLiteral("viewUsers"), true));

    auto rows = grants.getForUser(testId(1));
    // Sorted here so that the test does not depend on the order in which getForUser returns its
    // rows.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.permission < b.permission; });
    ASSERT_EQ(rows.size(), 2U);
    EXPECT_EQ(rows[0].permission, "processRefund");
    EXPECT_FALSE(rows[0].granted);
    EXPECT_EQ(rows[1].permission, "viewUsers");
    EXPECT_TRUE(rows[1].granted);
    EXPECT_TRUE(grants.getForUser(testId(7)).empty());

    // User 7 has no account. Reading its grants gives an empty list, but writing one breaks the
    // foreign key.
    const auto refused = sqliteErrorOf(
        [&] { grants.upsertGrant(UserPermissionGrantsCompanion::insert(testId(7), QStringLiteral("viewPos"), true)); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_TRUE(testing::isForeignKeyRefusal(*refused));
  });
}

TEST_F(SystemDaos, AuditSearchFiltersWithInclusiveBoundsAndKeepsTheNewestHundred) {
  const DateTime base = DateTime::local(2025, 5, 1, 8);
  sync([&](AppDatabase& d) {
    d.transaction([&] {
      AuditLogsDao& audit = d.auditLogsDao();
      // 150 "create" rows on products, one a minute, then two others.
      for (int i = 0; i < 150; ++i) {
        // The number in an id is also its minute after base: a0 is at minute 0 and a149 at minute
        // 149. Below, s1 shares minute 10 with a10, and p1 at minute 200 is the newest row.
        audit.insertAuditLog(AuditLogsCompanion::insert(QStringLiteral("a%1").arg(i), QStringLiteral("create"),
                                                        QStringLiteral("product"), base.addSeconds(60 * i)));
      }
      audit.insertAuditLog(AuditLogsCompanion::insert(QStringLiteral("s1"), QStringLiteral("sessionCancellation"),
                                                      QStringLiteral("session"), base.addSeconds(60 * 10)));
      audit.insertAuditLog(AuditLogsCompanion::insert(QStringLiteral("p1"), QStringLiteral("permissionDenied"),
                                                      QStringLiteral("navigation"), base.addSeconds(60 * 200)));
    });
  });

  // Results come newest first, so newest is compared with the first row and oldest with the last.
  // Both are null when no rows are expected.
  struct Case {
    const char* name;
    AuditLogSearch search;
    size_t count;
    const char* newest;
    const char* oldest;
  };
  // Of 152 rows the unfiltered search keeps p1 and then a149 down to a51, which is 1 + 99 = 100. A
  // start at minute 140 gives a140 to a149 plus p1, so 11. An end at minute 9 gives a0 to a9, so
  // 10, with s1 just outside.
  const Case cases[] = {
      {"no filter: the newest 100", {}, 100, "p1", "a51"},
      {"action", {.action = QStringLiteral("sessionCancellation")}, 1, "s1", "s1"},
      {"entity type", {.entityType = QStringLiteral("navigation")}, 1, "p1", "p1"},
      {"start bound included", {.start = base.addSeconds(60 * 140)}, 11, "p1", "a140"},
      {"end bound included", {.end = base.addSeconds(60 * 9)}, 10, "a9", "a0"},
      {"range and action",
       {.action = QStringLiteral("create"), .start = base.addSeconds(60 * 5), .end = base.addSeconds(60 * 7)},
       3, "a7", "a5"},
      {"a UTC bound is the same instant", {.start = base.addSeconds(60 * 149).toUtc()}, 2, "p1", "a149"},
      {"nothing matches", {.action = QStringLiteral("update")}, 0, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    const auto rows = sync([&](AppDatabase& d) { return d.auditLogsDao().searchAuditLogs(c.search); });
    // Stops before front() and back() are called on a list that is unexpectedly empty.
    ASSERT_EQ(rows.size(), c.count) << c.name;
    if (c.count > 0) {
      EXPECT_EQ(rows.front().id, c.newest) << c.name;
      EXPECT_EQ(rows.back().id, c.oldest) << c.name;
    }
  }
}

TEST_F(SystemDaos, IntegerSettingsFallBackToTheDefault) {
  struct Case {
    const char* stored;  // nullptr: no row
    int64_t expected;
  };
  // Surrounding blanks are ignored, but the rest must be a number as a whole: " 7 " gives 7, while
  // "12abc" and "1.5" give the default 60. A sign must touch its digits, hexadecimal needs at
  // least one valid digit (0x1F is 31), and digits outside ASCII are not accepted. A value too
  // large for 64 bits falls back to the default instead of being clamped; INT64_MAX itself still
  // fits.
  const Case cases[] = {
      {nullptr, 60}, {"", 60},      {"   ", 60},    {"12abc", 60}, {"1.5", 60},         {"seven", 60},
      {" 7 ", 7},    {"-3", -3},    {"+4", 4},      {"0x1F", 31},  {"0xZZ", 60},        {"0x", 60},
      {"- 3", 60},   {"٧", 60},     {"99999999999999999999", 60},  {"9223372036854775807", INT64_MAX},
  };
  for (const Case& c : cases) {
    const int64_t got = sync([&](AppDatabase& d) {
      // Each round starts from an empty table, so the null case really has no row and no earlier
      // text carries over.
      d.execute("DELETE FROM settings");
      if (c.stored != nullptr) d.settingsDao().upsertSetting("session_void_grace_seconds", QString::fromUtf8(c.stored), "int");
      return d.settingsDao().getIntSetting("session_void_grace_seconds", 60);
    });
    EXPECT_EQ(got, c.expected) << (c.stored ? c.stored : "(missing)");
  }
}

TEST_F(SystemDaos, SettingUpsertReplacesValueAndTypeAndLeavesSyncedAt) {
  sync([](AppDatabase& d) {
    SettingsDao& settings = d.settingsDao();
    EXPECT_EQ(settings.getSetting("loyalty_enabled"), std::nullopt);
    settings.upsertSetting("loyalty_enabled", "true", "bool");
    const DateTime synced = DateTime::local(2025, 2, 2, 2);
    // Written by raw SQL because upsertSetting has no parameter for it; the second upsert must
    // then leave this value in place.
    d.execute("UPDATE settings SET synced_at = ?", {synced});
    const DateTime firstWrite = settings.getSetting("loyalty_enabled")->updatedAt;

    settings.upsertSetting("loyalty_enabled", "15", "int");
    const SettingModel row = *settings.getSetting("loyalty_enabled");
    EXPECT_EQ(row.value, "15");
    EXPECT_EQ(row.dataType, "int");
    EXPECT_EQ(row.syncedAt, synced);
    // Not a strict comparison, since both writes may fall on the same clock reading.
    EXPECT_GE(row.updatedAt, firstWrite);
    EXPECT_EQ(d.selectOne("SELECT COUNT(*) FROM settings")->at(0).toInt(), 1);
  });
}

}  // namespace
}  // namespace orvanta
