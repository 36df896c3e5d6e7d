/*
 * Runs the typed table layer against the users table, from its CREATE text to what a write leaves
 * in a real row. The plain TEST cases need only definitions, companions and row models. The TEST_F
 * cases go through sync(), which hands the body an AppDatabase and brings its result or its
 * exception back to the test. A companion holds present and absent fields, validation turns it
 * into a report, and a write either stores the present ones or throws. Messages and printed forms
 * are compared as literal text, so rewording one breaks a test here.
 */
#include "core/database/app_database.h"
#include "core/database/table_json.h"
#include "core/database/tables/users_table.h"
#include "core/utils/date_time.h"

#include "support/table_fixture.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

using testing::newUser;
using testing::onWorker;
using testing::TempDataFolder;

using TableLayer = testing::TableFixture;

// The whole statement is compared, so a change of column order, quoting, default or CHECK fails
// here. Other tests lean on this order too: column index 1 is username.
TEST(TableDefinition, UsersCreateStatementIsExact) {
  EXPECT_EQ(Users::definition().createStatement(),
            "CREATE TABLE IF NOT EXISTS \"users\" (\"id\" TEXT NOT NULL, \"username\" TEXT NOT NULL UNIQUE, "
            "\"password_hash\" TEXT NOT NULL, \"role\" TEXT NOT NULL, \"is_active\" INTEGER NOT NULL DEFAULT 1 "
            "CHECK (\"is_active\" IN (0, 1)), \"failed_login_attempts\" INTEGER NOT NULL DEFAULT 0, "
            "\"locked_until\" TEXT NULL, \"last_login_at\" TEXT NULL, \"created_at\" TEXT NOT NULL, "
            "\"updated_at\" TEXT NOT NULL, \"synced_at\" TEXT NULL, \"is_deleted\" INTEGER NOT NULL DEFAULT 0 "
            "CHECK (\"is_deleted\" IN (0, 1)), PRIMARY KEY (\"id\"));");
  // 47 characters reach exactly to the closing quote of the name: 27 for the words and spaces
  // before it, 18 for the name and 2 for its quotes.
  EXPECT_EQ(Users::definition().createStatement("tmp_for_copy_users").left(47),
            "CREATE TABLE IF NOT EXISTS \"tmp_for_copy_users\"");
}

// An insert must carry the required columns, and the report lists the missing ones in the order
// the table declares them.
TEST(Validation, ReportsEachFailingFieldInColumnOrder) {
  UsersCompanion missingTimes;
  missingTimes.id = QStringLiteral("u1");
  missingTimes.username = QStringLiteral("alice");
  missingTimes.passwordHash = QStringLiteral("h");
  missingTimes.role = QStringLiteral("admin");
  const ValidationReport report = Users::validateIntegrity(missingTimes, true);
  ASSERT_EQ(report.size(), 2U);
  // A failure names the field as the companion spells it, createdAt, and not the SQL column
  // created_at.
  EXPECT_EQ(report[0], std::make_pair(QStringLiteral("createdAt"), QStringLiteral("This value was required, but isn't present")));
  EXPECT_EQ(report[1].first, "updatedAt");

  struct Case {
    int length;
    const char* failure;  // nullptr: passes
  };
  // Both edges of the username length and one step past each: 3 and 50 pass, 2 and 51 give one
  // failure. The rest of newUser() is valid, so the report holds nothing else.
  for (const Case& c : {Case{2, "Must at least be 3 characters long."}, Case{3, nullptr}, Case{50, nullptr},
                        Case{51, "Must at most be 50 characters long."}}) {
    const auto r = Users::validateIntegrity(newUser("u1", QString(c.length, QLatin1Char('a'))), true);
    if (c.failure == nullptr) {
      EXPECT_TRUE(r.empty()) << c.length;
    } else {
      ASSERT_EQ(r.size(), 1U) << c.length;
      EXPECT_EQ(r[0], std::make_pair(QStringLiteral("username"), QString::fromLatin1(c.failure)));
    }
  }

  // With the inserting flag false, a missing required column is no failure, because an update
  // leaves it as stored. Dropping the flag would make partial updates impossible.
  UsersCompanion onlyLastLogin;
  onlyLastLogin.lastLoginAt = DateTime::now();
  EXPECT_TRUE(Users::validateIntegrity(onlyLastLogin, false).empty());
}

TEST(Validation, APresentNullInANotNullColumnIsRefused) {
  // A not-null column only admits a null through a nullable field type, so a present null is
  // spelled through the column map.
  ColumnValues values;
  // Index 1 is username in the declared column order, and a default SqlValue is a null.
  values.add(1, SqlValue());
  for (bool inserting : {true, false}) {
    const auto report = validateColumns(Users::definition(), values, inserting);
    // The report is searched and not indexed: on the insert pass it also holds failures for the
    // other required columns, which these values lack, so the place of username differs between
    // the two passes.
    const auto username = std::find_if(report.begin(), report.end(), [](const auto& f) { return f.first == "username"; });
    ASSERT_NE(username, report.end()) << inserting;
    EXPECT_EQ(username->second,
              "This column is not nullable and doesn't have a default value. Null fields thus can't be inserted.");
  }
}

// Row checks see the written values together, after which their failures are merged into the
// per-column report. A column carries one failure at most in these cases, and its own check wins
// over a row check.
TEST(Validation, RowCheckFailuresJoinTheReportAtTheirColumnsPlace) {
  // "a" = "needs b" requires a non-null b; the second check always blames c, which its own
  // length check may already have failed.
  const TableDef table =
      TableDef("t", {ColumnDef::of<QString>("a", "a"), ColumnDef::of<std::optional<QString>>("b", "b"),
                     ColumnDef::of<QString>("c", "c").length(1, 2)})
          .rowCheck([](const RowValues& row, bool isInserting) -> std::optional<RowFailure> {
            // value() gives a null pointer for a column the write leaves out, and a pointer to a
            // null SqlValue for one written as null. The checks below depend on that difference.
            const SqlValue* a = row.value(u"a");
            const SqlValue* b = row.value(u"b");
            if (a == nullptr || a->toText() != "needs b") return std::nullopt;
            // An update without b keeps the stored b, which the check cannot see, so it must not
            // blame the column.
            if (b == nullptr && !isInserting) return std::nullopt;
            // On an insert a left-out b would be stored as null, so it fails just like a null that
            // was written.
            if (b == nullptr || b->isNull()) return RowFailure{"b", "b is needed"};
            return std::nullopt;
          })
          .rowCheck([](const RowValues&, bool) -> std::optional<RowFailure> { return RowFailure{"c", "c blamed"}; });
  // An empty optional leaves the column out, while a SqlValue() argument adds it as a present
  // null.
  const auto values = [](std::optional<SqlValue> a, std::optional<SqlValue> b, std::optional<SqlValue> c) {
    ColumnValues v;
    if (a) v.add(0, *a);
    if (b) v.add(1, *b);
    if (c) v.add(2, *c);
    return v;
  };
  using Report = ValidationReport;
  struct Case {
    const char* name;
    ColumnValues columns;
    bool inserting;
    Report expected;
  };
  // In the second case "xyz" is 3 long against a maximum of 2, so the length message takes c's
  // place and "c blamed" does not appear. In the third case c is not even written, yet the row
  // check may still blame it.
  const Case cases[] = {
      {"b left out of an insert", values(SqlValue("needs b"), std::nullopt, SqlValue("ok")), true,
       {{"b", "b is needed"}, {"c", "c blamed"}}},
      {"b written as null, c too long", values(SqlValue("needs b"), SqlValue(), SqlValue("xyz")), false,
       {{"b", "b is needed"}, {"c", "Must at most be 2 characters long."}}},
      {"b left out of an update keeps the stored one", values(SqlValue("needs b"), std::nullopt, std::nullopt),
       false, {{"c", "c blamed"}}},
      {"b given", values(SqlValue("needs b"), SqlValue("x"), SqlValue("ok")), true, {{"c", "c blamed"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(validateColumns(table, c.columns, c.inserting), c.expected) << c.name;
}

// A real where an integer is read (a file written by another program) reads as SQLite's CAST
// reads it, never through an undefined conversion.
TEST_F(TableLayer, ARealReadAsAnIntegerIsTruncatedAndSaturatedAsSQLiteCastsIt) {
  sync([](AppDatabase& d) {
    const auto row = d.selectOne(
        "SELECT 1e300, -1e300, 2.9, -2.9, CAST(1e300 AS INTEGER), CAST(-1e300 AS INTEGER)");
    ASSERT_TRUE(row.has_value());
    // 1e300 is far outside 64 bits, and a plain C++ cast of it would be undefined, so the value
    // stops at the nearest end of the range.
    EXPECT_EQ(row->at(0).toInt(), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(row->at(1).toInt(), std::numeric_limits<int64_t>::min());
    // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2, where rounding down would give
    // -3.
    EXPECT_EQ(row->at(2).toInt(), 2);
    EXPECT_EQ(row->at(3).toInt(), -2);
    // Columns 4 and 5 hold SQLite's own CAST of the same two numbers, so the engine itself
    // confirms the limits.
    EXPECT_EQ(row->at(0).toInt(), row->at(4).toInt());
    EXPECT_EQ(row->at(1).toInt(), row->at(5).toInt());
  });
  // SQLite turns a NaN into NULL, so no query could deliver this value and it is built directly.
  EXPECT_EQ(SqlValue(std::numeric_limits<double>::quiet_NaN()).toInt(), 0);
}

TEST(TextForms, RowAndCompanionPrintTheirFieldsInOrder) {
  // The last argument is milliseconds, which is why 6 prints as .006 below. UTC keeps the text
  // independent of the machine's time zone.
  const DateTime t = DateTime::utc(2024, 1, 2, 3, 4, 5, 6);
  // insert() takes only the fields without a default or a null, so the other columns, and the
  // rowid, stay absent and print as Value.absent().
  UsersCompanion c = UsersCompanion::insert("u1", "alice", "h", "admin", t, t);
  EXPECT_EQ(c.toString(),
            "UsersCompanion(id: Value(u1), username: Value(alice), passwordHash: Value(h), role: Value(admin), "
            "isActive: Value.absent(), failedLoginAttempts: Value.absent(), lockedUntil: Value.absent(), "
            "lastLoginAt: Value.absent(), createdAt: Value(2024-01-02 03:04:05.006Z), updatedAt: "
            "Value(2024-01-02 03:04:05.006Z), syncedAt: Value.absent(), isDeleted: Value.absent(), rowid: Value.absent())");
  // The values follow the field order of the model, with the two nullopts standing for lockedUntil
  // and lastLoginAt and the last one for syncedAt.
  UserModel row{"u1", "alice", "h", "admin", true, 0, std::nullopt, std::nullopt, t, t, std::nullopt, false};
  EXPECT_EQ(row.toString(),
            "UserModel(id: u1, username: alice, passwordHash: h, role: admin, isActive: true, failedLoginAttempts: 0, "
            "lockedUntil: null, lastLoginAt: null, createdAt: 2024-01-02 03:04:05.006Z, updatedAt: 2024-01-02 "
            "03:04:05.006Z, syncedAt: null, isDeleted: false)");
  const auto json = row.toJson();
  // The JSON object keeps insertion order. One sorted by key would begin with createdAt.
  EXPECT_EQ(json.begin().key(), "id");
  // A null field stays in the object as a null and is not dropped, which is why the size below is
  // the full 12.
  EXPECT_TRUE(json["lockedUntil"].is_null());
  // Dates leave as a number of milliseconds since the epoch and not as the text form that
  // toString() prints.
  EXPECT_EQ(json["createdAt"].get<int64_t>(), t.millisecondsSinceEpoch());
  EXPECT_EQ(json.size(), 12U);
  // Only the six present fields become columns, this time under their SQL names, so the last one
  // is updated_at.
  const auto columns = c.toColumns();
  ASSERT_EQ(columns.size(), 6U);
  EXPECT_EQ(columns[0].first, "id");
  EXPECT_EQ(columns[5].first, "updated_at");
}

// newUser() sets no flags or counters, so the values read back here come from the column defaults
// of the table.
TEST_F(TableLayer, InsertedUserReadsBackWithItsDefaults) {
  const auto row = sync([](AppDatabase& d) {
    d.users().insert(newUser("u1", "alice"));
    return d.users().lookup("WHERE id = ?", {"u1"});
  });
  ASSERT_TRUE(row.has_value());
  EXPECT_TRUE(row->isActive);
  EXPECT_FALSE(row->isDeleted);
  EXPECT_EQ(row->failedLoginAttempts, 0);
  EXPECT_FALSE(row->lockedUntil || row->lastLoginAt || row->syncedAt);

  // A second read of the same row must compare equal and hash equal, and changing a single field
  // must break the equality.
  const auto again = sync([](AppDatabase& d) { return d.users().lookup("WHERE id = ?", {"u1"}); });
  EXPECT_EQ(*row, *again);
  EXPECT_EQ(qHash(*row), qHash(*again));
  UserModel changed = *row;
  changed.role = "employee";
  EXPECT_NE(changed, *row);
}

TEST_F(TableLayer, AnInvalidCompanionWritesNothing) {
  // "al" has 2 characters, one below the minimum, and is the only thing wrong with this row.
  UsersCompanion bad = newUser("u1", "al");
  try {
    sync([bad](AppDatabase& d) { d.users().insert(bad); });
    FAIL() << "inserted an invalid row";
  } catch (const InvalidDataException& e) {
    const std::string message = e.what();
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(message.rfind("Sorry, UsersCompanion(id: Value(u1)", 0), 0U) << message;
    EXPECT_NE(message.find(" cannot be used for that because: \n• username: Must at least be 3 characters long.\n"),
              std::string::npos);
  }
  // An empty table shows that the check ran before the row could be stored.
  EXPECT_EQ(sync([](AppDatabase& d) { return d.users().list().size(); }), 0U);
}

// replace() writes a whole row back: present fields as given, absent ones with a default to that
// default.
TEST_F(TableLayer, ReplaceResetsAbsentDefaultsAndKeepsTheRest) {
  const auto row = sync([](AppDatabase& d) {
    d.users().insert(newUser("u1", "alice"));
    // Raw SQL moves two columns off their defaults, so that a reset and a kept value can be told
    // apart afterwards.
    d.execute("UPDATE users SET is_deleted = 1, failed_login_attempts = 3");
    UsersCompanion whole = d.users().lookup("WHERE id = ?", {"u1"})->toCompanion();
    whole.isDeleted = Value<bool>();  // absent: back to its default
    whole.role = QStringLiteral("employee");
    EXPECT_TRUE(d.users().replace(whole));
    return d.users().lookup("WHERE id = ?", {"u1"});
  });
  EXPECT_FALSE(row->isDeleted);
  // The count stays 3 because toCompanion() made the field present. is_deleted went back to 0 only
  // because it was cleared above.
  EXPECT_EQ(row->failedLoginAttempts, 3);
  EXPECT_EQ(row->role, "employee");

  // A replace that lacks a required column fails before any SQL and changes nothing.
  UsersCompanion partial;
  // Username, password hash and both timestamps are missing, so this companion cannot describe a
  // whole row.
  partial.id = QStringLiteral("u1");
  partial.role = QStringLiteral("admin");
  EXPECT_THROW(sync([partial](AppDatabase& d) { d.users().replace(partial); }), InvalidDataException);
  EXPECT_EQ(sync([](AppDatabase& d) { return d.users().lookup("WHERE id = ?", {"u1"})->role; }), "employee");
}

TEST_F(TableLayer, WritesAndDeletesOfNothingReportZero) {
  sync([](AppDatabase& d) {
    UsersCompanion change;
    change.lastLoginAt = DateTime::now();
    EXPECT_EQ(d.users().write(change, "WHERE id = ?", {"nobody"}), 0);
    EXPECT_EQ(d.users().softDelete("WHERE id = ?", {"nobody"}), 0);
    EXPECT_EQ(d.users().deleteWhere("WHERE id = ?", {"nobody"}), 0);
    // With no present column there is nothing to put after SET, and an UPDATE without assignments
    // is invalid SQL. The call has to answer 0 instead of throwing.
    EXPECT_EQ(d.users().write(UsersCompanion(), "WHERE 1"), 0);
  });
}

// A missing or extra argument would bind as NULL or be dropped, and a wrong clause would read
// as "no row found": every write refuses a count that does not match its placeholders.
TEST_F(TableLayer, WritesRefuseAnArgumentCountThatMissesThePlaceholders) {
  sync([](AppDatabase& d) { d.users().insert(newUser("u1", "alice")); });
  UsersCompanion change;
  change.role = QStringLiteral("employee");
  struct Case {
    const char* name;
    // std::function gives the lambdas one type, so that calls to different write methods fit in
    // one table.
    std::function<int(AppDatabase&)> write;
  };
  const std::vector<Case> cases = {
      {"write, an argument missing", [&](AppDatabase& d) { return d.users().write(change, "WHERE id = ?"); }},
      {"write, one too many", [&](AppDatabase& d) { return d.users().write(change, "WHERE id = ?", {"u1", "u2"}); }},
      {"softDelete, an argument missing", [](AppDatabase& d) { return d.users().softDelete("WHERE id = ? OR id = ?", {"u1"}); }},
      {"deactivate, one too many", [](AppDatabase& d) { return d.users().deactivate("WHERE id = ?", {"u1", "u1"}); }},
      {"deleteWhere, an argument missing", [](AppDatabase& d) { return d.users().deleteWhere("WHERE id = ?"); }},
      {"deleteWhere, arguments for no placeholder", [](AppDatabase& d) { return d.users().deleteWhere("", {"u1"}); }},
  };
  for (const Case& c : cases) {
    // The error is caught inside the sync() body, so each case reports its own and the loop goes
    // on to the next one.
    const auto error = sync([&](AppDatabase& d) { return testing::sqliteErrorOf([&] { c.write(d); }); });
    ASSERT_TRUE(error.has_value()) << c.name;
    EXPECT_EQ(error->resultCode(), 25) << c.name;  // SQLITE_RANGE
  }
  // Read once after the loop: the one stored user still has its role and flags, so no refused call
  // changed it.
  const auto row = sync([](AppDatabase& d) { return *d.users().lookup("WHERE id = ?", {"u1"}); });
  EXPECT_EQ(row.role, "admin");
  EXPECT_TRUE(row.isActive);
  EXPECT_FALSE(row.isDeleted);
}

// SQLite keeps the last row id of a connection after an ignored insert. Returning it blindly would
// pass off the first user's id as a new one, so the ignored insert has to give nullopt.
TEST_F(TableLayer, AnInsertThatWroteNothingReturnsNoRowId) {
  sync([](AppDatabase& d) {
    const auto first = d.users().insert(newUser("u1", "alice"));
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(d.users().insert(newUser("u1", "alice"), InsertMode::InsertOrIgnore), std::nullopt);
    const auto second = d.users().insert(newUser("u2", "bob"), InsertMode::InsertOrIgnore);
    ASSERT_TRUE(second.has_value());
    EXPECT_NE(*second, *first);
  });
}

TEST_F(TableLayer, WriteChangesOnlyThePresentColumns) {
  const auto row = sync([](AppDatabase& d) {
    d.users().insert(newUser("u1", "alice"));
    UsersCompanion change;
    change.lastLoginAt = DateTime::local(2024, 6, 1, 10);
    EXPECT_EQ(d.users().write(change, "WHERE id = ?", {"u1"}), 1);
    // softDelete() only sets the flag, so the lookup that follows still finds the row.
    EXPECT_EQ(d.users().softDelete("WHERE id = ?", {"u1"}), 1);
    return *d.users().lookup("WHERE id = ?", {"u1"});
  });
  EXPECT_EQ(row.lastLoginAt, DateTime::local(2024, 6, 1, 10));
  EXPECT_EQ(row.username, "alice");
  EXPECT_TRUE(row.isDeleted);
}

TEST_F(TableLayer, LookupOfTwoRowsIsAnError) {
  // newUser() gives both users the role admin, so the clause matches two rows. lookup() allows one
  // at most and throws instead of picking one.
  EXPECT_THROW(sync([](AppDatabase& d) {
                 d.users().insert(newUser("u1", "alice"));
                 d.users().insert(newUser("u2", "bob"));
                 (void)d.users().lookup("WHERE role = ?", {"admin"});
               }),
               DataMappingError);
}

TEST_F(TableLayer, UpsertInsertsThenUpdatesThePresentColumns) {
  const auto rows = sync([](AppDatabase& d) {
    d.users().upsert(newUser("u1", "alice"));
    // Same id, other name: the clash on the primary key turns the second upsert into an update of
    // the first row.
    UsersCompanion again = newUser("u1", "alice2");
    again.failedLoginAttempts = int64_t{4};
    d.users().upsert(again);
    return d.users().list();
  });
  ASSERT_EQ(rows.size(), 1U);
  EXPECT_EQ(rows[0].username, "alice2");
  EXPECT_EQ(rows[0].failedLoginAttempts, 4);
}

TEST_F(TableLayer, ABatchWithOneInvalidRowWritesNone) {
  // The second name is too short. The first row is valid, but it must not be stored on its own.
  const std::vector<UsersCompanion> batch = {newUser("u1", "alice"), newUser("u2", "b")};
  EXPECT_THROW(sync([batch](AppDatabase& d) { d.users().batchInsert(batch); }), InvalidDataException);
  // Both rows pass validation, and only the UNIQUE rule on username refuses the second. The count
  // of 0 below shows that the first one was undone with it.
  const std::vector<UsersCompanion> clash = {newUser("u1", "alice"), newUser("u2", "alice")};
  EXPECT_THROW(sync([clash](AppDatabase& d) { d.users().batchInsert(clash); }), SqliteException);
  EXPECT_EQ(sync([](AppDatabase& d) { return d.users().list().size(); }), 0U);
}

TEST_F(TableLayer, MapReadsPrefixedColumnsAndRefusesNullsInRequiredOnes) {
  sync([](AppDatabase& d) {
    d.users().insert(newUser("u1", "alice"));
    // The aliases carry the "u." prefix as a join would give them. locked_until, last_login_at and
    // synced_at are left out on purpose.
    const auto joined = d.select("SELECT u.id AS \"u.id\", u.username AS \"u.username\", u.password_hash AS "
                                 "\"u.password_hash\", u.role AS \"u.role\", u.is_active AS \"u.is_active\", "
                                 "u.failed_login_attempts AS \"u.failed_login_attempts\", u.created_at AS "
                                 "\"u.created_at\", u.updated_at AS \"u.updated_at\", u.is_deleted AS "
                                 "\"u.is_deleted\" FROM users u");
    // The prefix u makes map() look for "u.id", "u.username" and so on, so that two tables with
    // equal column names can share one joined row.
    const UserModel row = Users::map(joined.at(0), u"u");
    EXPECT_EQ(row.username, "alice");
    EXPECT_FALSE(row.lockedUntil.has_value());  // a key the row lacks reads as null
    // This row lacks password_hash and other required columns. They read as null, which a required
    // field cannot hold, so mapping throws.
    const auto bare = d.select("SELECT id, username FROM users");
    EXPECT_THROW((void)Users::map(bare.at(0)), DataMappingError);
  });
}

TEST_F(TableLayer, AUniqueViolationKeepsItsExtendedCode) {
  try {
    sync([](AppDatabase& d) {
      d.users().insert(newUser("u1", "alice"));
      d.users().softDelete("WHERE id = ?", {"u1"});
      d.users().insert(newUser("u2", "alice"));  // the name stays taken by the deleted row
    });
    FAIL();
  } catch (const SqliteException& e) {
    // 2067 is SQLITE_CONSTRAINT_UNIQUE. Its low byte is the plain result code: 2067 - 8 * 256 =
    // 19, SQLITE_CONSTRAINT.
    EXPECT_EQ(e.extendedCode(), 2067);
    EXPECT_EQ(e.resultCode(), 19);
    EXPECT_NE(e.engineMessage().find("users.username"), std::string::npos);
  }
}

}  // namespace
}  // namespace orvanta
