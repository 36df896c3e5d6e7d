/*
 * Checks how cafeteria orders are counted for one local calendar day, and how a broken read is
 * reported. Each test writes order rows straight into the fixture's database, then asks the data
 * source's static count on the same database. The second test breaks the table and follows the
 * error twice: as an exception from the direct count, then as a failed Result once the use case
 * has wrapped it.
 */
#include "core/database/app_database.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/error/exceptions.h"
#include "features/dashboard/data/datasources/dashboard_local_data_source.h"
#include "features/dashboard/domain/usecases/count_cafeteria_orders_on_day.h"

#include "support/dao_fixture.h"
#include "support/seeded_users.h"
#include "support/time_zone.h"

namespace orvanta {
namespace {

using testing::newId;

class CafeteriaDayCountTest : public testing::DaoTest {
 protected:
  void SetUp() override { employee = testing::seedUser(*db, {.username = QStringLiteral("cashier")}); }

  void order(const DateTime& createdAt, const QString& status = QStringLiteral("completed"), bool deleted = false) {
    sync([&](AppDatabase& d) {
      auto row = CafeteriaOrdersCompanion::insert(newId(), 2500, status, employee, createdAt, createdAt);
      row.isDeleted = deleted;
      d.cafeteriaOrders().insert(row);
    });
  }

  int count(const DateTime& day) {
    return sync([&](AppDatabase& d) { return DashboardLocalDataSource::countCreatedOn(d, day); });
  }

  // Members are initialised in declaration order, so the zone is set up before `day` builds its
  // local date.
  testing::ScopedTimeZone cairo{"Africa/Cairo"};
  QString employee;
  const DateTime day = DateTime::local(2026, 3, 14);
};

TEST_F(CafeteriaDayCountTest, CountsTheOrdersOfTheLocalDayBothBoundsIncludedAndNeitherCancelledNorDeleted) {
  struct Case {
    const char* what;
    DateTime at;
    const char* status;
    bool deleted;
    bool counts;
  };
  // Cairo is two hours ahead of UTC in March, so 22:30 UTC on the 13th is 00:30 on the 14th and
  // counts.
  const Case cases[] = {
      {"the first instant of the day", DateTime::local(2026, 3, 14, 0, 0, 0, 0), "pending", false, true},
      {"the last millisecond of the day", DateTime::local(2026, 3, 14, 23, 59, 59, 999), "completed", false, true},
      {"written in UTC, local 00:30", DateTime::utc(2026, 3, 13, 22, 30), "ready", false, true},
      {"the next midnight", DateTime::local(2026, 3, 15, 0, 0, 0, 0), "completed", false, false},
      {"the last millisecond of the day before", DateTime::local(2026, 3, 13, 23, 59, 59, 999), "completed", false,
       false},
      {"cancelled at noon", DateTime::local(2026, 3, 14, 12), "cancelled", false, false},
      {"deleted at noon", DateTime::local(2026, 3, 14, 12), "completed", true, false},
  };
  int expected = 0;
  // Rows pile up across the cases: the expected count climbs 1, 2, 3 and then stays at 3 while the
  // last five rows are added.
  for (const Case& c : cases) {
    order(c.at, QString::fromUtf8(c.status), c.deleted);
    if (c.counts) ++expected;
    EXPECT_EQ(count(day), expected) << c.what;
  }
  // Any moment of the day names the same day.
  EXPECT_EQ(count(DateTime::local(2026, 3, 14, 18, 45)), expected);
  EXPECT_EQ(count(DateTime::local(2026, 3, 16)), 0);
}

TEST_F(CafeteriaDayCountTest, AnEngineErrorBecomesADatabaseFailureWithTheReadsMessage) {
  // With the table renamed, the count's query meets a missing table, which the engine reports as
  // "no such table".
  sql("ALTER TABLE cafeteria_orders RENAME TO cafeteria_orders_elsewhere");
  const QString prefix = QStringLiteral("تعذر حساب طلبات الكافتيريا: ");
  try {
    (void)count(day);
    ADD_FAILURE() << "the count did not fail";
  } catch (const DatabaseException& e) {
    EXPECT_TRUE(e.message().startsWith(prefix + QStringLiteral("no such table"))) << e.message().toStdString();
    EXPECT_EQ(e.code(), QStringLiteral("DATABASE_ERROR"));
  }

  // The same broken read through the use case must not throw; the message prefix and code carry
  // over into the failure.
  CountCafeteriaOrdersOnDay useCase(std::make_shared<DashboardLocalDataSource>(db));
  const Result<int> answered = useCase.call({day}).result();
  ASSERT_TRUE(answered.isFailure());
  EXPECT_EQ(answered.failure().kind(), FailureKind::Database);
  EXPECT_TRUE(answered.failure().message().startsWith(prefix));
  EXPECT_EQ(answered.failure().code(), QStringLiteral("DATABASE_ERROR"));
}

}  // namespace
}  // namespace orvanta
