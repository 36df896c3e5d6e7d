/*
 * Opens files of older versions the way start-up does and reads what the migration made of them. A
 * fixture is written, openThroughGate() runs the climb, the database is closed, and the file is
 * read again through a separate connection, so the checks see what was stored. One parameterised
 * test compares each kept version with a fresh file and counts rows; the tests after it check the
 * values that particular steps derive. The last part damages fixtures to show that a failing climb
 * leaves the file as it was, and removes columns to show that later steps add them.
 */
#include "core/database/app_database.h"
#include "core/database/database_gate.h"
#include "core/database/migrations/migration_fixtures.h"
#include "core/database/migrations/migration_helpers.h"
#include "core/database/sqlite/sqlite_connection.h"
#include "core/error/exceptions.h"
#include "core/utils/logger.h"

#include "support/log_capture.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

#include <set>

namespace orvanta {
namespace {

using testing::freshFilePath;
using testing::LogCapture;
using testing::schemaDifferences;
using testing::snapshotOf;
using testing::TempDataFolder;
using testing::userVersionOfFile;
using testing::writeFixture;
using testing::writeFixtureText;

// Compared with literally in the tests below, so the migration has to give the built-in activities
// these same ids in whatever file it runs on.
const QString kPlayStation = QStringLiteral("00000000-0000-0000-0000-000000000901");
const QString kBilliard = QStringLiteral("00000000-0000-0000-0000-000000000902");
const QString kPingPong = QStringLiteral("00000000-0000-0000-0000-000000000903");
const QString kOther = QStringLiteral("00000000-0000-0000-0000-000000000905");
const QString kDefaultCategory = QStringLiteral("00000000-0000-0000-0000-000000000000");

// Opens the folder's file the way start-up does: the pre-migration copy, then the gate.
struct Opening {
  std::shared_ptr<AppDatabase> db;
  // Holds the exception itself, so that a test can rethrow it and look at its type; errorText is
  // its message alone.
  std::exception_ptr error;
  QString errorText;
  // Set by the downgrade callback, which tells a file that is too new from a migration that
  // failed.
  bool blocked = false;
};

// Catches the failure instead of letting it end the test, so callers must look at error before
// they use db, which stays null after one.
Opening openThroughGate(const TempDataFolder& folder) {
  Opening out;
  try {
    // result() waits for the opening to finish and throws its error here, inside the try.
    out.db = openDatabaseOrBlock(AppDatabase::openFile(folder.databasePath()),
                                 [&](const SchemaDowngradeException&) { out.blocked = true; })
                 .result();
  } catch (const std::exception& e) {
    out.error = std::current_exception();
    out.errorText = QString::fromUtf8(e.what());
  }
  return out;
}

// The pattern names the target version, 30, not the version of the file copied.
QStringList preMigrationCopies(const TempDataFolder& folder) {
  return QDir(folder.file(QStringLiteral("backups"))).entryList({QStringLiteral("pre-v30-*.db")}, QDir::Files);
}

// A migrated file, read through its own connection after the database has been closed.
class Migrated {
 public:
  explicit Migrated(const QString& path) : connection_(path) {}

  std::vector<SqlRow> rows(const std::string& sql, const SqlArgs& args = {}) { return connection_.select(sql, args); }
  // Insists on exactly one row, so a check cannot quietly read the first of several or fall over
  // on none. The error shows the statement.
  SqlRow row(const std::string& sql, const SqlArgs& args = {}) {
    auto all = rows(sql, args);
    if (all.size() != 1) throw std::runtime_error("expected one row from " + sql + ", got " + std::to_string(all.size()));
    return all.front();
  }
  SqlValue value(const std::string& sql, const SqlArgs& args = {}) { return row(sql, args).at(0); }
  QString text(const std::string& sql, const SqlArgs& args = {}) { return value(sql, args).toText(); }
  int64_t integer(const std::string& sql, const SqlArgs& args = {}) { return value(sql, args).toInt(); }

 private:
  SqliteConnection connection_;
};

std::map<QString, int64_t> rowCounts(const QString& path) {
  SqliteConnection c(path);
  std::map<QString, int64_t> counts;
  for (const SqlRow& t : c.select("SELECT name FROM sqlite_master WHERE type = 'table'")) {
    const QString name = t.at(0).toText();
    // The name comes from the file and is put into the text, since a table name cannot be a bound
    // argument; hence the quoting.
    counts[name] = c.select(("SELECT COUNT(*) FROM " + quotedIdentifier(name)).toStdString()).at(0).at(0).toInt();
  }
  return counts;
}

// ---- The full climb from every kept version ----

class ClimbFrom : public ::testing::TestWithParam<int> {};

TEST_P(ClimbFrom, EndsAsAFreshFileWithEveryRowCarried) {
  const int version = GetParam();
  TempDataFolder folder;
  writeFixture(folder.databasePath(), version);
  // Has to be taken before the opening, which changes the file in place.
  const auto before = rowCounts(folder.databasePath());

  Opening opened = openThroughGate(folder);
  ASSERT_FALSE(opened.error) << opened.errorText.toStdString();
  ASSERT_NE(opened.db, nullptr);
  // Closed before the file is read through other connections.
  opened.db->close();

  EXPECT_EQ(userVersionOfFile(folder.databasePath()), 30);
  const QStringList copies = preMigrationCopies(folder);
  ASSERT_EQ(copies.size(), 1);
  // The copy still has the old version, so it was taken before the first step ran.
  EXPECT_EQ(userVersionOfFile(folder.file(QStringLiteral("backups/") + copies[0])), version);

  // Adds one failure for each difference, so a single run shows the whole list.
  for (const std::string& difference : schemaDifferences(snapshotOf(folder.databasePath()), snapshotOf(freshFilePath()))) {
    ADD_FAILURE() << "from v" << version << ": " << difference;
  }
  Migrated file(folder.databasePath());
  EXPECT_TRUE(file.rows("PRAGMA foreign_key_check").empty());
  EXPECT_EQ(file.text("PRAGMA integrity_check"), "ok");

  // Rows are carried; only the steps' own seeds (plans, activities, pricing options) add rows.
  const std::set<QString> seeded = {"pricing_plans", "activities", "resource_pricing_options"};
  const auto after = rowCounts(folder.databasePath());
  for (const auto& [table, count] : before) {
    // The table was renamed on the way; its rows are looked for under the new name.
    const QString now = table == QLatin1String("consoles") ? QStringLiteral("resources") : table;
    ASSERT_TRUE(after.count(now)) << table.toStdString();
    // The steps may add rows to these three, so their counts may grow but not shrink.
    if (seeded.count(now)) {
      EXPECT_GE(after.at(now), count) << table.toStdString();
    } else {
      EXPECT_EQ(after.at(now), count) << table.toStdString();
    }
  }
}

// Names the cases V1, V12 and so on, so a failure shows the version it started from.
INSTANTIATE_TEST_SUITE_P(KeptVersions, ClimbFrom, ::testing::ValuesIn(testing::fixtureVersions()),
                         [](const auto& info) { return "V" + std::to_string(info.param); });

// Opens the fixture of `version` (or the given text) and returns the migrated file, with the log.
struct Climbed {
  // Members are destroyed in reverse order: the connection closes first, and the folder holding
  // its file goes last. Holding them by pointer lets the struct be returned while the objects stay
  // where they are.
  std::unique_ptr<TempDataFolder> folder = std::make_unique<TempDataFolder>();
  // Starts capturing when the struct is made, before the file is opened, so the migration's lines
  // are in it.
  std::unique_ptr<LogCapture> log = std::make_unique<LogCapture>();
  std::unique_ptr<Migrated> file;
};

Climbed climb(const QString& fixture) {
  Climbed out;
  writeFixtureText(out.folder->databasePath(), fixture);
  Opening opened = openThroughGate(*out.folder);
  // Throws because gtest's ASSERT macros cannot be used in a function that returns a value. The
  // test then fails with the migration's own message.
  if (opened.error) throw std::runtime_error("climb failed: " + opened.errorText.toStdString());
  opened.db->close();
  out.file = std::make_unique<Migrated>(out.folder->databasePath());
  return out;
}

// Runs the kept fixture unchanged; the overload for text serves tests that append statements to
// it.
Climbed climb(int version) { return climb(testing::fixtureText(version)); }

// ---- What each climb must carry ----

TEST(ClimbFromVersion1, ConsolesBecomeResourcesWithPlansNamedByTheirRatesAndMoneyInPiastres) {
  // Version 1 has the longest climb, so a value checked here has passed through each step up to
  // 30.
  Climbed c = climb(1);
  Migrated& f = *c.file;

  struct Resource {
    const char* id;
    int64_t rate;
    const char* planName;
    QString activity;
  };
  // Two consoles share the rate 750 and the activity, and one has 900. Plans are made by rate and
  // activity, so two suffice for the three resources, as counted below.
  for (const Resource& r : {Resource{"con-ps5", 750, "تعرفة 7.50 ج.م/ساعة", kPlayStation},
                            Resource{"con-ps4", 750, "تعرفة 7.50 ج.م/ساعة", kPlayStation},
                            Resource{"con-pool", 900, "تعرفة 9.00 ج.م/ساعة", kBilliard}}) {
    const SqlRow row = f.row(
        "SELECT r.hourly_rate, r.category, p.name, p.hourly_rate, r.activity_id, p.activity_id FROM resources r "
        "JOIN pricing_plans p ON p.id = r.pricing_plan_id WHERE r.id = ?",
        {r.id});
    EXPECT_EQ(row.at(0).toInt(), r.rate) << r.id;
    EXPECT_EQ(row.at(1).toText(), "gaming") << r.id;
    EXPECT_EQ(row.at(2).toText(), QString::fromUtf8(r.planName)) << r.id;
    EXPECT_EQ(row.at(3).toInt(), r.rate) << r.id;
    EXPECT_EQ(row.at(4).toText(), r.activity) << r.id;
    EXPECT_EQ(row.at(5).toText(), r.activity) << r.id;
    // The resource's own plan must also be among its pricing options, once.
    EXPECT_EQ(f.integer("SELECT COUNT(*) FROM resource_pricing_options WHERE resource_id = ? AND pricing_plan_id = "
                        "(SELECT pricing_plan_id FROM resources WHERE id = ?)",
                        {r.id, r.id}),
              1);
  }
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM pricing_plans"), 2);
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM activities"), 4) << "no resource needs the catch-all";

  // Sessions, reservations and devices keep the resource they named as a console.
  EXPECT_EQ(f.text("SELECT resource_id FROM sessions WHERE id = 's-done'"), "con-ps5");
  EXPECT_EQ(f.text("SELECT resource_id FROM sessions WHERE id = 's-live'"), "con-ps4");
  EXPECT_EQ(f.text("SELECT resource_id FROM reservations WHERE id = 'r-pool'"), "con-pool");
  EXPECT_EQ(f.text("SELECT resource_id FROM iot_devices WHERE id = 'iot-plug'"), "con-ps5");
  // The version 1 file is expected to end with locked terms on its finished session: the rate of
  // its resource, no minimum charge and rounding to one minute.
  const SqlRow done = f.row("SELECT total_cost, locked_hourly_rate, locked_minimum_charge, locked_rounding_minutes, "
                            "start_trigger FROM sessions WHERE id = 's-done'");
  EXPECT_EQ(done.at(0).toInt(), 1525);
  EXPECT_EQ(done.at(1).toInt(), 750);
  EXPECT_EQ(done.at(2).toInt(), 0);
  EXPECT_EQ(done.at(3).toInt(), 1);
  EXPECT_EQ(done.at(4).toText(), "manual");

  struct Money {
    const char* sql;
    int64_t piastres;
  };
  // The sums agree with multiplying a double by 100 and rounding halves away from zero. 2.675
  // gives 267.5 and so 268, while 0.285 gives a little less than 28.5 and so 28. Rounding the
  // decimal text instead would make it 29.
  for (const Money& m : {
           Money{"SELECT price FROM products WHERE id = 'p-cola'", 250},
           Money{"SELECT cost_price FROM products WHERE id = 'p-cola'", 175},
           Money{"SELECT price FROM products WHERE id = 'p-chips'", 268},      // 2.675
           Money{"SELECT cost_price FROM products WHERE id = 'p-chips'", 28},  // 0.285
           Money{"SELECT total_spent FROM customers WHERE id = 'cus-omar'", 12075},
           Money{"SELECT amount FROM transactions WHERE id = 't-sale'", 1250},
           Money{"SELECT unit_price FROM transaction_items WHERE id = 'ti-cola'", 250},
           Money{"SELECT total FROM transaction_items WHERE id = 'ti-cola'", 1250},
           Money{"SELECT total FROM cafeteria_orders WHERE id = 'co-live'", 535},
           Money{"SELECT unit_price FROM cafeteria_order_items WHERE id = 'coi-chips'", 268},
           Money{"SELECT opening_balance FROM shifts WHERE id = 'sh-closed'", 20000},
           Money{"SELECT closing_balance FROM shifts WHERE id = 'sh-closed'", 35050},
           Money{"SELECT difference FROM shifts WHERE id = 'sh-closed'", -50},
       }) {
    const SqlValue v = f.value(m.sql);
    // SQLite can keep a real number in a column declared INTEGER, so the stored type is checked
    // besides the value.
    EXPECT_TRUE(v.isInteger()) << m.sql;
    EXPECT_EQ(v.toInt(), m.piastres) << m.sql;
  }
  // An open shift has no closing figures. NULL must stay NULL, since 0 would read as a shift
  // closed with an empty drawer.
  EXPECT_TRUE(f.value("SELECT closing_balance FROM shifts WHERE id = 'sh-open'").isNull());
  EXPECT_TRUE(f.value("SELECT difference FROM shifts WHERE id = 'sh-open'").isNull());

  // The default category takes its fixed id, and the product that named the old id follows it.
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM categories WHERE id = 'default-category'"), 0);
  EXPECT_EQ(f.text("SELECT name FROM categories WHERE id = ?", {kDefaultCategory}), "عام");
  EXPECT_EQ(f.text("SELECT category_id FROM products WHERE id = 'p-cola'"), kDefaultCategory);
  // Covers the remaining products too: none may point at a category that is no longer there.
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM products WHERE category_id NOT IN (SELECT id FROM categories)"), 0);

  // Stock carried over from before valuation: "unknown" at 0, and "empty" where there is none.
  EXPECT_EQ(f.text("SELECT inventory_valuation_status FROM products WHERE id = 'p-cola'"), "unknown");
  EXPECT_EQ(f.text("SELECT inventory_valuation_status FROM products WHERE id = 'p-chips'"), "empty");
  EXPECT_EQ(f.integer("SELECT SUM(inventory_value_total) FROM products"), 0);

  EXPECT_EQ(f.text("SELECT user_id FROM audit_logs WHERE id = 'a-end'"), "u-cashier");
  // The text keeps its offset. The column is declared INTEGER, but SQLite leaves a text that is
  // not a number as it is.
  EXPECT_EQ(f.text("SELECT created_at FROM audit_logs WHERE id = 'a-end'"), "2023-01-12T17:02:00.000 +02:00");
}

TEST(ClimbFromVersion1, LogsTheStepLinesInOrder) {
  Climbed c = climb(1);
  const QStringList info = c.log->messages(Logger::kInfo);
  const QStringList expected = {
      "Upgrading database from version 1 to 30",
      "Scaffold: Migrated to V2",
      "Migrated to V3: Added originalSaleId to Transactions",
      "Migrated to V4: Added accumulated time tracking and tamper flag to Sessions",
      "Migrated to V7: Fixed default category ID",  // no V5 line: the file has categories
      "Migrated to V8: Added discount and tax columns to Transactions",
      "Migrated to V9: Added foreign key constraints",
      "Migrated to V10: Added shiftId column to Transactions",
      "Migrated to V11: Added customer loyalty fields",
      "Migrated to V12: Added expansion feature foundation tables",
      "Migrated to V13: Made audit_logs.user_id nullable",
      "Migrated to V14: Converted money columns to integer piastres",
      "Migrated to V15: Added transaction enum constraints and sale idempotency key",
      "Migrated to V16: Renamed consoles to resources and added pricing plans",
      "Migrated to V17: Added session tab charge and settlement transaction kinds",
      "Migrated to V18: Snapshotted discount and tax onto transaction items",
      "Database upgrade completed",
  };
  // Lines logged before the upgrade began are skipped.
  const qsizetype first = info.indexOf(expected.front());
  // indexOf gives -1 when the line is missing, and mid() would then start from the wrong place.
  ASSERT_GE(first, 0) << info.join('\n').toStdString();
  // Compares an unbroken run of lines, so an extra line between two steps fails as well. The
  // closing line follows V18 directly: the steps after it write nothing at this level.
  EXPECT_EQ(info.mid(first, expected.size()), expected);
  EXPECT_TRUE(c.log->messages(Logger::kWarning).isEmpty());
}

TEST(ClimbFromVersion1, SeedsTheDefaultCategoryAtStep5OnlyIntoAnEmptyTable) {
  // The deletion is appended to the fixture's script, so the file is already without categories
  // when the climb starts.
  Climbed c = climb(testing::fixtureText(1) + "\nDELETE FROM categories;\n");
  const QStringList info = c.log->messages(Logger::kInfo);
  EXPECT_TRUE(info.contains("Migrated to V5: Seeded default category"));
  // Step 5 seeds the row with its final id, which leaves step 7 nothing to change.
  EXPECT_FALSE(info.contains("Migrated to V7: Fixed default category ID"));
  EXPECT_FALSE(info.contains("No categories found, seeding default category"));
  // row() also shows that the default category was seeded once, since it refuses a second row.
  const SqlRow seeded = c.file->row("SELECT id, name, description, is_active, is_deleted, icon_name FROM categories");
  EXPECT_EQ(seeded.at(0).toText(), kDefaultCategory);
  EXPECT_EQ(seeded.at(1).toText(), "عام");
  EXPECT_EQ(seeded.at(2).toText(), "الفئة الافتراضية للمنتجات");
  EXPECT_EQ(seeded.at(3).toInt(), 1);
  EXPECT_EQ(seeded.at(4).toInt(), 0);
  EXPECT_TRUE(seeded.at(5).isNull());
}

TEST(ClimbFromVersion12, SpreadsOldInvoiceTaxAndAttributesSettlementsAndReturns) {
  Climbed c = climb(12);
  Migrated& f = *c.file;

  // Discount 100 and tax 126 over lines of 600 and 400: discounts 60 and 40, taxes over the nets
  // 540 and 360, the leftover piastre to the larger remainder.
  const auto lines = f.rows("SELECT id, total, discount, tax FROM transaction_items WHERE transaction_id = 't-sale' ORDER BY id");
  // The lines are read by index below, so a wrong number has to stop the test here.
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_EQ(lines[0].at(1).toInt(), 600);
  EXPECT_EQ(lines[0].at(2).toInt(), 60);
  // 126 * 540 / 900 is 75.6 and 126 * 360 / 900 is 50.4. Rounded down they make 125; the missing
  // piastre goes to the first line, whose remainder is larger, so 76 and 50.
  EXPECT_EQ(lines[0].at(3).toInt(), 76);
  EXPECT_EQ(lines[1].at(2).toInt(), 40);
  EXPECT_EQ(lines[1].at(3).toInt(), 50);
  // Spreading copies shares down to the lines and leaves the sale's own figures alone, so the
  // lines add up to them: 60 and 40, 76 and 50.
  EXPECT_EQ(f.integer("SELECT discount FROM transactions WHERE id = 't-sale'"), 100);
  EXPECT_EQ(f.integer("SELECT tax FROM transactions WHERE id = 't-sale'"), 126);
  // A deleted sale keeps its lines as they were.
  EXPECT_EQ(f.integer("SELECT discount FROM transaction_items WHERE id = 'ti-v'"), 0);

  // The settlement takes its session's customer; the return and the return of the return follow.
  for (const char* id : {"t-settle", "t-return", "t-return2"}) {
    EXPECT_EQ(f.text("SELECT customer_id FROM transactions WHERE id = ?", {id}), "cus-omar") << id;
  }
  EXPECT_EQ(f.integer("SELECT entry_fee FROM tournaments WHERE id = 'tr-fifa'"), 1250);
  EXPECT_EQ(f.integer("SELECT deposit_amount FROM reservations WHERE id = 'r-pool'"), 2050);
  EXPECT_EQ(f.text("SELECT source FROM reservations WHERE id = 'r-pool'"), "phone");
  EXPECT_EQ(f.integer("SELECT loyalty_points FROM customers WHERE id = 'cus-omar'"), 40);
  EXPECT_EQ(f.text("SELECT tier FROM customers WHERE id = 'cus-omar'"), "vip");
  EXPECT_EQ(f.text("SELECT tournament_id FROM tournament_matches WHERE id = 'tm-1'"), "tr-fifa");

  // The VR station maps to no built-in activity: the catch-all is made for it.
  const SqlRow vr = f.row("SELECT r.activity_id, p.name, p.activity_id FROM resources r JOIN pricing_plans p ON "
                          "p.id = r.pricing_plan_id WHERE r.id = 'con-vr'");
  // The resource and its plan must agree on the activity, so the new plan goes under the catch-all
  // as well.
  EXPECT_EQ(vr.at(0).toText(), kOther);
  EXPECT_EQ(vr.at(1).toText(), "تعرفة 12.25 ج.م/ساعة");
  EXPECT_EQ(vr.at(2).toText(), kOther);
  const SqlRow other = f.row("SELECT name, sort_order, is_archived FROM activities WHERE id = ?", {kOther});
  EXPECT_EQ(other.at(0).toText(), "أخرى");
  EXPECT_EQ(other.at(1).toInt(), 999);
  EXPECT_EQ(other.at(2).toInt(), 0);
}

TEST(ClimbFromVersion13, TakesAFileWhoseConsolesWereAlreadyRenamed) {
  Climbed c = climb(13);
  Migrated& f = *c.file;
  // 600.5 after multiplying, a half that goes up. The price of 1.005 below comes out a little
  // under 100.5 in binary, so it ends as 100 and not 101.
  EXPECT_EQ(f.integer("SELECT hourly_rate FROM resources WHERE id = 'res-xbox'"), 601);  // 6.005
  EXPECT_EQ(f.integer("SELECT hourly_rate FROM resources WHERE id = 'res-chess'"), 334); // 3.335
  // A negative amount is rounded away from zero like a positive one and keeps its sign.
  EXPECT_EQ(f.integer("SELECT amount FROM transactions WHERE id = 't-refund'"), -334);
  EXPECT_EQ(f.integer("SELECT price FROM products WHERE id = 'p-water'"), 100);      // 1.005
  // 0.125 is exact in binary, so 12.5 is a true half and becomes 13.
  EXPECT_EQ(f.integer("SELECT cost_price FROM products WHERE id = 'p-water'"), 13);  // 0.125
  EXPECT_EQ(f.text("SELECT resource_id FROM iot_devices WHERE id = 'iot-xbox'"), "res-xbox");
  EXPECT_EQ(f.text("SELECT activity_id FROM resources WHERE id = 'res-chess'"),
            QStringLiteral("00000000-0000-0000-0000-000000000904"));
  // An entry without a user keeps its NULL and is not assigned to anybody.
  EXPECT_TRUE(f.value("SELECT user_id FROM audit_logs WHERE id = 'a-backup'").isNull());
  // The comparison itself is selected, so "1" means that the refund still has no customer.
  EXPECT_EQ(f.text("SELECT customer_id IS NULL FROM transactions WHERE id = 't-refund'"), "1");
}

TEST(ClimbFromVersion15, CancelsDuplicateActiveSessionsAndGivesEveryPlanAnActivity) {
  Climbed c = climb(15);
  Migrated& f = *c.file;

  // Equal start times: the greater id stays active; the paused session is left alone.
  EXPECT_EQ(f.text("SELECT status FROM sessions WHERE id = 's-a2'"), "active");
  // The paused session does not count as a duplicate, although the resource also has an active
  // one.
  EXPECT_EQ(f.text("SELECT status FROM sessions WHERE id = 's-a3'"), "paused");
  const SqlRow cancelled = f.row("SELECT status, void_reason, voided_at, voided_by FROM sessions WHERE id = 's-a1'");
  EXPECT_EQ(cancelled.at(0).toText(), "cancelled");
  EXPECT_EQ(cancelled.at(1).toText(),
            "تم إلغاء الجلسة تلقائياً لمعالجة جلسات نشطة مكررة أثناء الترقية من الإصدار 15 إلى 16");
  // No user ordered the cancellation, so none is named, while the reason and the time are filled
  // in.
  EXPECT_TRUE(cancelled.at(3).isNull());
  // The time of the cancellation is stored with its offset, so it reads back as the local instant.
  const DateTime voidedAt = DateTime::fromStorageText(cancelled.at(2).toText());
  // The step uses the clock of the run, so the time can only be checked loosely: within a minute
  // either way. An offset lost in storage would usually put it hours away.
  EXPECT_LT(std::abs(voidedAt.millisecondsSinceEpoch() - DateTime::now().millisecondsSinceEpoch()), 60'000);
  // The number counts the sessions cancelled, so it is 1 for a pair and not 2.
  EXPECT_TRUE(c.log->messages(Logger::kWarning).contains("Reconciled 1 duplicate active sessions during V16 migration"));

  // Three resources at 750, 750 and 900: two new plans, the first used twice; the pool table is
  // put under gaming like every resource.
  EXPECT_EQ(f.integer("SELECT COUNT(DISTINCT pricing_plan_id) FROM resources WHERE id IN ('res-a', 'res-b')"), 1);
  // The plan is found through the resource, because the id of a plan made by a step is not known
  // beforehand.
  EXPECT_EQ(f.text("SELECT p.name FROM resources r JOIN pricing_plans p ON p.id = r.pricing_plan_id WHERE r.id = 'res-a'"),
            "تعرفة 7.50 ج.م/ساعة");
  EXPECT_EQ(f.text("SELECT p.name FROM resources r JOIN pricing_plans p ON p.id = r.pricing_plan_id WHERE r.id = 'res-c'"),
            "تعرفة 9.00 ج.م/ساعة");
  EXPECT_EQ(f.text("SELECT category FROM resources WHERE id = 'res-c'"), "gaming");
  // The session had no locked rate to carry, so it takes that of its resource, 900.
  EXPECT_EQ(f.integer("SELECT locked_hourly_rate FROM sessions WHERE id = 's-c'"), 900);

  // The older plans keep their terms; unused, they get an activity by their category, and the
  // one without a category brings in the catch-all.
  const SqlRow happy = f.row("SELECT activity_id, billing_mode, rounding_increment_minutes FROM pricing_plans WHERE id = 'pl-happy'");
  EXPECT_EQ(happy.at(0).toText(), kPlayStation);
  EXPECT_EQ(happy.at(1).toText(), "hourly");
  // The older plan's rounding of 15 minutes survives; the step must not overwrite it with a
  // default.
  EXPECT_EQ(happy.at(2).toInt(), 15);
  EXPECT_EQ(f.text("SELECT activity_id FROM pricing_plans WHERE id = 'pl-night'"), kOther);
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM activities WHERE id = ?", {kOther}), 1);

  // Tax only, over lines of 500 and 250.
  EXPECT_EQ(f.integer("SELECT tax FROM transaction_items WHERE id = 'ti-1'"), 70);
  // A tax of 105 over 750 splits evenly, 70 and 35, and leaves no piastre over.
  EXPECT_EQ(f.integer("SELECT tax FROM transaction_items WHERE id = 'ti-2'"), 35);
  EXPECT_EQ(f.text("SELECT resource_id FROM iot_devices WHERE id = 'iot-a'"), "res-a");
  // The fixture's amounts can be split, so the warning about a skipped sale must not appear.
  EXPECT_EQ(c.log->messages(Logger::kWarning).filter("Skipped tax snapshot").size(), 0);
}

TEST(ClimbFromVersion17, SplitsPlansAcrossActivitiesAndBackfillsLineShares) {
  Climbed c = climb(17);
  Migrated& f = *c.file;

  // The plan stays with its earliest resource's activity; the pool table moves to a scoped copy
  // with the same terms.
  EXPECT_EQ(f.text("SELECT pricing_plan_id FROM resources WHERE id = 'res-ps5'"), "pl-shared");
  // The shared plan is not duplicated for the activity it stays with: the console's resource still
  // names the original id.
  EXPECT_EQ(f.text("SELECT activity_id FROM pricing_plans WHERE id = 'pl-shared'"), kPlayStation);
  // Reached through the resource, since the copy's id is new. The rate, minimum charge and
  // rounding must be those of the shared plan, while the name and activity are its own.
  const SqlRow copy = f.row("SELECT p.name, p.hourly_rate, p.minimum_charge, p.rounding_increment_minutes, p.activity_id, "
                            "p.billing_mode FROM resources r JOIN pricing_plans p ON p.id = r.pricing_plan_id WHERE r.id = 'res-pool'");
  EXPECT_EQ(copy.at(0).toText(), "عادي — بلياردو");
  EXPECT_EQ(copy.at(1).toInt(), 800);
  EXPECT_EQ(copy.at(2).toInt(), 200);
  EXPECT_EQ(copy.at(3).toInt(), 5);
  EXPECT_EQ(copy.at(4).toText(), kBilliard);
  EXPECT_EQ(copy.at(5).toText(), "hourly");

  // 98 code points of name keep their first 90, so the copy's name has exactly 100.
  const QString longCopy = f.text(
      "SELECT p.name FROM resources r JOIN pricing_plans p ON p.id = r.pricing_plan_id WHERE r.id = 'res-pool2'");
  // Counted in code points, the unit of the limit: 90 of the plan's name and 10 of the suffix.
  EXPECT_EQ(longCopy.toUcs4().size(), 100);
  EXPECT_TRUE(longCopy.endsWith(" — بلياردو"));
  // The original keeps its full name, and the copy's first 90 characters are a true beginning of
  // it.
  EXPECT_TRUE(f.text("SELECT name FROM pricing_plans WHERE id = 'pl-long'").startsWith(longCopy.left(90)));

  // A resource without a plan gets one of its own.
  const SqlRow pong = f.row("SELECT p.name, p.hourly_rate, p.activity_id FROM resources r JOIN pricing_plans p ON "
                            "p.id = r.pricing_plan_id WHERE r.id = 'res-pong'");
  EXPECT_EQ(pong.at(0).toText(), "تعرفة 6.00 ج.م/ساعة");
  EXPECT_EQ(pong.at(1).toInt(), 600);
  EXPECT_EQ(pong.at(2).toText(), kPingPong);
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM resource_pricing_options"), 5);
  // Each resource here maps to a built-in activity, so the catch-all is not made.
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM activities WHERE id = ?", {kOther}), 0);

  struct Shares {
    const char* line;
    int64_t discount;
    int64_t tax;
  };
  // The first pair is the split of 100 and 126 over 600 and 400 again. The others cover a tax that
  // falls on one line alone and sales whose lines must stay at zero.
  for (const Shares& s : {Shares{"ti-s1", 60, 76}, Shares{"ti-s2", 40, 50}, Shares{"ti-n1", 0, 20}, Shares{"ti-n2", 0, 0},
                          Shares{"ti-z", 0, 0}, Shares{"ti-d", 0, 0}}) {
    const SqlRow row = f.row("SELECT discount, tax FROM transaction_items WHERE id = ?", {s.line});
    EXPECT_EQ(row.at(0).toInt(), s.discount) << s.line;
    EXPECT_EQ(row.at(1).toInt(), s.tax) << s.line;
  }
  // Joining the matches makes the comparison exact: a second skipped sale would lengthen the text
  // and show its id.
  EXPECT_EQ(c.log->messages(Logger::kWarning).filter("Skipped tax snapshot backfill for transaction").join('|'),
            "Skipped tax snapshot backfill for transaction t-zero");

  // One settlement and two returns, which must end with the same customer.
  for (const char* id : {"t-settle", "t-r1", "t-r2"}) {
    EXPECT_EQ(f.text("SELECT customer_id FROM transactions WHERE id = ?", {id}), "cus-1") << id;
  }
}

TEST(ClimbFromVersion18, KeepsAPlanOfOneActivityWholeAndFollowsReturnsToTheirSale) {
  Climbed c = climb(18);
  Migrated& f = *c.file;
  // Three resources of one activity share the plan, so there is nothing to split and they keep one
  // id among them.
  EXPECT_EQ(f.integer("SELECT COUNT(DISTINCT pricing_plan_id) FROM resources WHERE id IN ('res-ps4a', 'res-ps4b', 'res-xbox')"), 1);
  EXPECT_EQ(f.text("SELECT activity_id FROM pricing_plans WHERE id = 'pl-ps'"), kPlayStation);
  EXPECT_EQ(f.text("SELECT activity_id FROM pricing_plans WHERE id = 'pl-spare'"), kPlayStation);
  EXPECT_EQ(f.text("SELECT activity_id FROM resources WHERE id = 'res-vr'"), kOther);
  EXPECT_EQ(f.text("SELECT activity_id FROM pricing_plans WHERE id = 'pl-vr'"), kOther);
  // The three plans named above are the whole table: the climb made no copy and no new plan.
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM pricing_plans"), 3);
  EXPECT_EQ(f.text("SELECT customer_id FROM transactions WHERE id = 't-ret-cash'"), "cus-2");
  // A sale without a customer stays so; following returns to their sale must not invent one.
  EXPECT_TRUE(f.value("SELECT customer_id FROM transactions WHERE id = 't-walkin'").isNull());
}

TEST(ClimbFromVersion26, GivesStockAValuePoolAndKeepsTheLedgersGuarded) {
  Climbed c = climb(26);
  Migrated& f = *c.file;
  const SqlRow stock = f.row("SELECT quantity, inventory_value_total, inventory_valuation_status FROM products WHERE id = 'p-stock'");
  // Stock without a known cost keeps its quantity and gets the value 0 with the status "unknown".
  // That differs from "empty", which is for a product with no stock.
  EXPECT_EQ(stock.at(0).toInt(), 7);
  EXPECT_EQ(stock.at(1).toInt(), 0);
  EXPECT_EQ(stock.at(2).toText(), "unknown");
  EXPECT_EQ(f.text("SELECT inventory_valuation_status FROM products WHERE id = 'p-none'"), "empty");
  EXPECT_EQ(f.integer("SELECT total_cost_snapshot FROM transaction_items WHERE id = 'ti-1'"), 1800);
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM transaction_tenders WHERE transaction_id = 't-mixed'"), 2);
  EXPECT_EQ(f.text("SELECT survivor_id FROM customer_merges WHERE request_id = 'merge-1'"), "cus-a");

  // The guards of the migrated file hold, on the rows it carried as on new ones.
  struct Refused {
    const char* sql;
    const char* message;
  };
  // Three kinds of guard: a table that refuses updates, a stock change that does not bring its
  // value along, and a cost total given without its counterpart.
  for (const Refused& r : {
           Refused{"UPDATE customer_merges SET reason = 'x'", "customer merge receipts are immutable"},
           Refused{"UPDATE products SET quantity = 8 WHERE id = 'p-stock'", "invalid inventory value pool"},
           Refused{"INSERT INTO transaction_items (id, transaction_id, product_id, product_name, quantity, unit_price, "
                   "total, total_cost_snapshot, created_at) VALUES ('ti-2', 't-mixed', 'p-stock', 'x', 1, 1, 1, 5, 'now')",
                   "invalid cost snapshot pair"},
       }) {
    try {
      f.rows(r.sql);
      ADD_FAILURE() << "accepted: " << r.sql;
    } catch (const SqliteException& e) {
      // The message is searched for the guard's own words, so a statement refused for some other
      // reason does not pass.
      EXPECT_NE(e.engineMessage().find(r.message), std::string::npos) << e.engineMessage();
    }
  }
  // The counterpart of the refusals: a change that leaves quantity and value alone must still be
  // accepted on the same product.
  EXPECT_NO_THROW(f.rows("UPDATE products SET name = 'مشروب بارد' WHERE id = 'p-stock'"));
}

TEST(ClimbFromVersion28, FingerprintsOldEventsAndEmptiesStocklessPools) {
  Climbed c = climb(28);
  Migrated& f = *c.file;
  // The product's id contains a double quote, so the JSON form has it escaped. The older form in
  // the next check joins its fields with pipes and takes the quote as it is.
  EXPECT_EQ(f.text("SELECT request_fingerprint FROM inventory_value_events WHERE request_id = 'req-consume'"),
            R"(["consume","p\"x",3])");
  EXPECT_EQ(f.text("SELECT request_fingerprint FROM inventory_value_events WHERE request_id = 'req-receive'"),
            R"(legacy-v28|req-receive|p"x|receive|0|7|0|4200|0|estimated_opening)");
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM inventory_value_events WHERE status_before != status_after"), 0);
  EXPECT_EQ(f.text("SELECT inventory_valuation_status FROM products WHERE id = 'p-gone'"), "empty");
  // The climb empties the pool of a product without stock; this one stays "unknown", so the two
  // cases are kept apart.
  EXPECT_EQ(f.text("SELECT inventory_valuation_status FROM products WHERE id = 'p-old'"), "unknown");
  EXPECT_EQ(f.integer("SELECT inventory_value_total FROM products WHERE id = 'p\"x'"), 2400);
  try {
    // The movement comes from the old file. The guard has to protect carried rows as well as new
    // ones.
    f.rows("DELETE FROM inventory_movements WHERE id = 'loss-1'");
    ADD_FAILURE() << "a loss movement was deleted";
  } catch (const SqliteException& e) {
    EXPECT_NE(e.engineMessage().find("financial inventory movements are immutable"), std::string::npos);
  }
}

TEST(ClimbFromVersion29, AddsPurchasingAndKeepsASuppliersTableItHad) {
  Climbed c = climb(29);
  Migrated& f = *c.file;
  // The table was there before the step that introduces purchasing, so the step must take it over
  // with its rows and not replace it.
  EXPECT_EQ(f.text("SELECT name FROM suppliers WHERE id = 'sup-1'"), "مورد المشروبات");
  for (const char* table : {"purchase_invoices", "purchase_invoice_lines", "purchase_receipts", "purchase_receipt_lines",
                            "supplier_payments"}) {
    EXPECT_EQ(f.integer("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?", {table}), 1) << table;
  }
  try {
    // A new id with the name already stored, so the name alone causes the refusal.
    f.rows("INSERT INTO suppliers (id, name, created_at, updated_at) VALUES ('sup-2', 'مورد المشروبات', 'now', 'now')");
    ADD_FAILURE() << "a second active supplier of the same name was stored";
  } catch (const SqliteException& e) {
    // Asks for the kind of error, so a missing column or a failed check would not be taken for the
    // duplicate.
    EXPECT_TRUE(e.isUniqueViolation());
  }
}

// ---- A step that fails ----

struct FailureCase {
  // Shown by SCOPED_TRACE, so a failure inside the loop tells which damage it belongs to.
  const char* name;
  int version;
  const char* damage;   // run on the fixture before it is opened
  int failingStep;      // 0: the closing check
  const char* error;    // the opening fails with this text in its error
};

TEST(FailedClimb, RollsEverythingBackAndTheOpeningFailsWithTheStepsError) {
  // The cases fail in different ways: data a step refuses, a reference found dangling at the end,
  // a column that already exists, and a value a new constraint rejects. The third also sets the
  // version to 2, so the climb begins directly with step 3.
  const FailureCase cases[] = {
      {"negative stock refused by the cutover", 26,
       "INSERT INTO products (id, name, category_id, price, cost_price, quantity, created_at, updated_at) VALUES "
       "('p-neg', 'سالب', '00000000-0000-0000-0000-000000000000', 100, 50, -2, 'x', 'x');",
       29, "Cannot migrate invalid inventory pool p-neg"},
      {"a session whose resource is gone", 13,
       "INSERT INTO sessions (id, resource_id, customer_name, start_time, status, created_at, updated_at) VALUES "
       "('s-orphan', 'res-gone', 'x', 'x', 'completed', 'x', 'x');",
       0, "Foreign key validation failed after migration: 1 violation(s)"},
      {"a column that step 3 adds is there already", 1,
       "ALTER TABLE transactions ADD COLUMN original_sale_id TEXT; PRAGMA user_version = 2;", 3,
       "duplicate column name: original_sale_id"},
      {"a transaction type outside today's vocabulary", 12,
       "UPDATE transactions SET type = 'refund' WHERE id = 't-return';", 14, "CHECK constraint failed"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDataFolder folder;
    writeFixture(folder.databasePath(), c.version);
    testing::executeOnFile(folder.databasePath(), c.damage);
    // Read after the damage, which may change it: the third case starts from fixture 1 but has to
    // come back as version 2.
    const int version = userVersionOfFile(folder.databasePath());
    const auto schema = snapshotOf(folder.databasePath());
    const auto counts = rowCounts(folder.databasePath());

    // The second attempt must meet the same file and fail in the same way; anything the first one
    // left behind would show here.
    for (int attempt = 1; attempt <= 2; ++attempt) {
      // A capture for each attempt, so the log line of the first cannot satisfy the second.
      LogCapture log;
      const Opening opened = openThroughGate(folder);
      ASSERT_TRUE(opened.error) << "attempt " << attempt;
      // A failed step is not a downgrade, so the callback must not have run.
      EXPECT_FALSE(opened.blocked);
      EXPECT_TRUE(opened.errorText.contains(QString::fromUtf8(c.error))) << opened.errorText.toStdString();
      // An internal error of the migration, not one of the coded failures.
      try {
        std::rethrow_exception(opened.error);
      } catch (const AppException& e) {
        // This handler stands first so that a coded failure is reported here and cannot be
        // swallowed by the more general one after it. An exception of neither type leaves the test
        // and fails it.
        ADD_FAILURE() << "an AppException: " << e.what();
      } catch (const std::runtime_error&) {
      }
      // A case with step 0 fails in the closing check, after the steps, so no step's line is
      // expected.
      const QString failed =
          c.failingStep == 0 ? QString() : QStringLiteral("Migration to V%1 failed: ").arg(c.failingStep);
      if (!failed.isEmpty()) {
        bool logged = false;
        for (const LogRecord& r : log.records()) {
          // Level, step and cause must stand in the same record; finding them spread over several
          // does not count.
          logged = logged || (r.level == Logger::kError && r.message.startsWith(failed) &&
                              r.message.contains(QString::fromUtf8(c.error)));
        }
        EXPECT_TRUE(logged) << failed.toStdString();
      }

      // The version, the schema and the row counts together show the rollback: a step that had
      // committed by itself would change at least one of them.
      EXPECT_EQ(userVersionOfFile(folder.databasePath()), version);
      EXPECT_TRUE(snapshotOf(folder.databasePath()) == schema);
      EXPECT_EQ(rowCounts(folder.databasePath()), counts);
      // A copy is taken before each attempt and stays after a failure, so there is one after the
      // first and two after the second.
      EXPECT_EQ(preMigrationCopies(folder).size(), attempt);
    }
  }
}

TEST(FailedClimb, TheLogNamesTheDanglingRows) {
  TempDataFolder folder;
  writeFixture(folder.databasePath(), 13);
  testing::executeOnFile(folder.databasePath(),
                         "INSERT INTO sessions (id, resource_id, customer_name, start_time, status, created_at, "
                         "updated_at) VALUES ('s-orphan', 'res-gone', 'x', 'x', 'completed', 'x', 'x');");
  LogCapture log;
  // The climb must fail, or there would be no dangling row to name.
  EXPECT_TRUE(openThroughGate(folder).error);
  // The row number is matched as any digits, because it depends on the fixture's rows. Exactly one
  // line is expected for the one orphan.
  EXPECT_TRUE(log.messages(Logger::kError).filter(QRegularExpression("^Dangling reference after migration: sessions row \\d+ names a missing resources row$")).size() == 1)
      << log.messages(Logger::kError).join('\n').toStdString();
}

// ---- Files whose later columns are still missing ----

TEST(ClimbWithMissingColumns, LaterStepsAddWhatAFileLacks) {
  // A version-19 file whose customers have no merge or credit-terms columns yet and whose
  // products have no value pool: steps 20, 22 and 27 add them. Its tender table exists with rows,
  // which step 24 keeps.
  TempDataFolder folder;
  writeFixture(folder.databasePath(), 26);
  // The index goes first, since SQLite refuses to drop a column that an index uses. Lowering the
  // version at the end makes the climb run step 20 and those after it on a file laid out for 26.
  testing::executeOnFile(folder.databasePath(),
                         "DROP INDEX idx_customers_merged_into;"
                         "ALTER TABLE customers DROP COLUMN merged_into_id;"
                         "ALTER TABLE customers DROP COLUMN merged_at;"
                         "ALTER TABLE customers DROP COLUMN credit_terms_days;"
                         "ALTER TABLE products DROP COLUMN inventory_value_total;"
                         "ALTER TABLE products DROP COLUMN inventory_valuation_status;"
                         "PRAGMA user_version = 19;");
  Opening opened = openThroughGate(folder);
  ASSERT_FALSE(opened.error) << opened.errorText.toStdString();
  opened.db->close();

  Migrated f(folder.databasePath());
  QStringList customers;
  for (const SqlRow& row : f.rows("SELECT name FROM pragma_table_info('customers')")) customers << row.at(0).toText();
  // ALTER TABLE appends columns, so they stand at the end in the order of the steps: the merge
  // columns from 20, then the credit terms from 22.
  EXPECT_EQ(customers.mid(customers.size() - 3), QStringList({"merged_into_id", "merged_at", "credit_terms_days"}));
  EXPECT_TRUE(f.value("SELECT merged_into_id FROM customers WHERE id = 'cus-b'").isNull());
  EXPECT_EQ(f.text("SELECT inventory_valuation_status FROM products WHERE id = 'p-stock'"), "unknown");
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM transaction_tenders"), 2);
  // Dropped along with its column above, so the climb must have made it again.
  EXPECT_EQ(f.integer("SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_customers_merged_into'"), 1);
  EXPECT_TRUE(f.rows("PRAGMA foreign_key_check").empty());
  // Apart from where the added columns stand, the file is a fresh one.
  for (const std::string& difference : schemaDifferences(snapshotOf(folder.databasePath()), snapshotOf(freshFilePath()))) {
    // rfind with position 0 tests for a prefix. Columns that were added late stand elsewhere than
    // in a fresh file, which shows both in the column lines and in the CREATE text of these two
    // tables. A difference in another table, an index or a trigger still fails.
    const bool order = difference.rfind("column customers[", 0) == 0 || difference.rfind("column products[", 0) == 0 ||
                       difference == "table customers differs" || difference == "table products differs";
    EXPECT_TRUE(order) << difference;
  }
}

}  // namespace
}  // namespace orvanta
