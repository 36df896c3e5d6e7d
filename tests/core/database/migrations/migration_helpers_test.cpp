/*
 * Tests three migration helpers by themselves: two that make plan names and rebuildTable, which
 * runs on a real database. The name tests sit at the edges of the format, such as small and
 * negative amounts and lengths counted in code points. The rebuild test follows one row, one index
 * and one trigger through the copy.
 */
#include "core/database/app_database.h"
#include "core/database/migrations/migration_helpers.h"

#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::onWorker;
using testing::TempDataFolder;

TEST(LegacyRatePlanName, CarriesTheRateAsPlainMoneyText) {
  struct Case {
    int64_t piastres;
    const char* name;
  };
  // The last two digits are the fraction: 5 needs a padding zero to read 0.05, and -1225 has its
  // sign once, in front.
  for (const Case& c : {Case{750, "تعرفة 7.50 ج.م/ساعة"}, Case{5, "تعرفة 0.05 ج.م/ساعة"},
                        Case{123456, "تعرفة 1234.56 ج.م/ساعة"}, Case{-1225, "تعرفة -12.25 ج.م/ساعة"}}) {
    EXPECT_EQ(legacyRatePlanName(c.piastres), QString::fromUtf8(c.name)) << c.piastres;
  }
}

TEST(ScopedPlanCopyName, CutsThePlanNameSoTheWholeStaysWithin100CodePoints) {
  EXPECT_EQ(scopedPlanCopyName("عادي", "بلياردو"), "عادي — بلياردو");
  // Four characters and 94 more make 98. The suffix takes 10, so 90 of the name remain.
  const QString name98 = QStringLiteral("خطة ") + QString(94, QChar(0x0644));
  const QString copy = scopedPlanCopyName(name98, "بلياردو");
  EXPECT_EQ(copy, name98.left(90) + " — بلياردو");
  EXPECT_EQ(copy.toUcs4().size(), 100);
  // Code points, not UTF-16 units: 60 emoji are 120 units but 60 code points.
  QString emoji;
  for (int i = 0; i < 60; ++i) emoji += QString::fromUcs4(U"\U0001F3B1", 1);
  // 60 and the suffix's 4 make 64, so nothing is cut, although the name has 120 UTF-16 units.
  // Doubled to 120 emoji, the name is cut to 96.
  EXPECT_EQ(scopedPlanCopyName(emoji, "x"), emoji + " — x");
  EXPECT_EQ(scopedPlanCopyName(emoji + emoji, "x").toUcs4().size(), 100);
  // The suffix always stands whole, even when nothing of the plan's name is left.
  const QString longActivity(120, QLatin1Char('a'));
  // Here the result is 123 long: the limit shortens the plan's name, never the suffix.
  EXPECT_EQ(scopedPlanCopyName("plan", longActivity), " — " + longActivity);
}

TEST(RebuildTable, KeepsRowsIndexesAndTriggersAndAppliesExpressions) {
  TempDataFolder folder;
  auto db = folder.openDatabase();
  onWorker(*db, [](AppDatabase& d) {
    d.execute("INSERT INTO settings (key, value, data_type, updated_at) VALUES ('a', 'on', 'bool', 'now')");
    d.execute("CREATE INDEX idx_settings_type ON settings (data_type)");
    d.execute("CREATE TRIGGER settings_no_delete BEFORE DELETE ON settings BEGIN SELECT RAISE(ABORT, 'kept'); END");
    // The expression reads the old row's value, so "on" arrives as "ON".
    d.transaction([&] { rebuildTable(d, "settings", {}, {{"value", "upper(value)"}}); });

    EXPECT_EQ(d.selectOne("SELECT value FROM settings WHERE key = 'a'")->at(0).toText(), "ON");
    EXPECT_EQ(d.select("SELECT name FROM sqlite_master WHERE tbl_name = 'settings' AND name IN "
                       "('idx_settings_type', 'settings_no_delete')")
                  .size(),
              2U);
    EXPECT_FALSE(d.selectOne("SELECT 1 FROM sqlite_master WHERE name LIKE 'tmp_for_copy_%'"));
    // The trigger must still fire, not merely be listed.
    EXPECT_THROW(d.execute("DELETE FROM settings"), SqliteException);
    // A new column must have a default or a value: the rebuild refuses before touching the table.
    EXPECT_THROW(rebuildTable(d, "settings", {"value"}), std::logic_error);
  });
}

}  // namespace
}  // namespace orvanta
