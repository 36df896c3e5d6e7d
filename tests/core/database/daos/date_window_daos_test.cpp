#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/reservations_dao.h"
#include "core/database/daos/resources_dao.h"
#include "core/database/daos/sessions_dao.h"

#include "support/dao_fixture.h"
#include "support/time_zone.h"

#include <algorithm>
#include <functional>

namespace orvanta {
namespace {

using testing::newId;

// Date windows are asked in local time while rows keep the offset they were written under: the
// window must hold the instants, whatever text the rows carry.
class DateWindows : public testing::DaoTest {
 protected:
  struct Reader {
    const char* name;
    // Stores one row at `at` and returns its id.
    std::function<QString(DateWindows&, const DateTime& at)> seed;
    // The ids listed for the window, in the reader's order.
    std::function<std::vector<QString>(DateWindows&, const DateTime& from, const DateTime& to)> list;
  };

  QString resource() {
    if (resourceId.isEmpty()) {
      resourceId = newId();
      sync([&](AppDatabase& d) {
        d.resourcesDao().insertResource(ResourcesCompanion::insert(resourceId, QStringLiteral("PS"),
                                                                   QStringLiteral("playstation"),
                                                                   QStringLiteral("available"), 0, DateTime::now(),
                                                                   DateTime::now()));
      });
    }
    return resourceId;
  }

  template <class Row>
  static std::vector<QString> ids(const std::vector<Row>& rows) {
    std::vector<QString> out;
    for (const Row& row : rows) out.push_back(row.id);
    return out;
  }

  static std::vector<Reader> readers() {
    return {
        {"sessions by start",
         [](DateWindows& t, const DateTime& at) {
           const QString id = newId();
           const QString r = t.resource();
           t.sync([&](AppDatabase& d) {
             d.sessionsDao().insertSession(SessionsCompanion::insert(id, r, QStringLiteral("زائر"), at,
                                                                     QStringLiteral("completed"), at, at));
           });
           return id;
         },
         [](DateWindows& t, const DateTime& from, const DateTime& to) {
           return ids(t.sync([&](AppDatabase& d) { return d.sessionsDao().getSessionsByDateRange(from, to); }));
         }},
        {"cafeteria orders by creation",
         [](DateWindows& t, const DateTime& at) {
           const QString id = newId();
           t.sync([&](AppDatabase& d) {
             d.cafeteriaOrdersDao().insertOrder(
                 CafeteriaOrdersCompanion::insert(id, 3000, QStringLiteral("pending"), t.employee, at, at));
           });
           return id;
         },
         [](DateWindows& t, const DateTime& from, const DateTime& to) {
           return ids(t.sync([&](AppDatabase& d) { return d.cafeteriaOrdersDao().getOrdersByDateRange(from, to); }));
         }},
        {"reservations by time",
         [](DateWindows& t, const DateTime& at) {
           const QString id = newId();
           const QString r = t.resource();
           t.sync([&](AppDatabase& d) {
             d.reservationsDao().insertReservation(ReservationsCompanion::insert(
                 id, r, QStringLiteral("سارة"), QStringLiteral("0100"), at, 60, QStringLiteral("confirmed"),
                 t.employee, at, at));
           });
           return id;
         },
         [](DateWindows& t, const DateTime& from, const DateTime& to) {
           return ids(t.sync([&](AppDatabase& d) { return d.reservationsDao().getReservations(from, to); }));
         }},
    };
  }

  QString employee = seedUser();
  QString resourceId;
};

TEST_F(DateWindows, HoldTheInstantsOfRowsWrittenUnderAnotherOffset) {
  const testing::ScopedTimeZone cairo("Africa/Cairo");  // +03:00 in June
  // The local day of 2 June 2025 runs from 1 June 21:00 to 2 June 20:59:59.999 in UTC.
  const DateTime from = DateTime::local(2025, 6, 2, 0, 0);
  const DateTime to = DateTime::local(2025, 6, 2, 23, 59, 59, 999);
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    const QString early = reader.seed(*this, DateTime::utc(2025, 6, 1, 21, 30));  // 00:30 local: inside
    const QString late = reader.seed(*this, DateTime::utc(2025, 6, 2, 20, 0));    // 23:00 local: inside
    reader.seed(*this, DateTime::utc(2025, 6, 2, 22, 0));                         // 01:00 next day: outside
    reader.seed(*this, DateTime::utc(2025, 6, 1, 20, 59));                        // 23:59 the day before
    std::vector<QString> listed = reader.list(*this, from, to);
    std::sort(listed.begin(), listed.end());
    std::vector<QString> expected{early, late};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
  }
}

TEST_F(DateWindows, OrderRowsByInstantAcrossOffsets) {
  const testing::ScopedTimeZone cairo("Africa/Cairo");
  const DateTime from = DateTime::local(2025, 6, 2, 0, 0);
  const DateTime to = DateTime::local(2025, 6, 2, 23, 59, 59, 999);
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    // 10:00 local written as local text (+03:00) between 09:00 and 11:00 written as UTC texts: as
    // texts the local one would sort after both.
    const QString tenLocal = reader.seed(*this, DateTime::local(2025, 6, 2, 10, 0));
    const QString nineAsUtc = reader.seed(*this, DateTime::utc(2025, 6, 2, 6, 0));
    const QString elevenAsUtc = reader.seed(*this, DateTime::utc(2025, 6, 2, 8, 0));
    const std::vector<QString> listed = reader.list(*this, from, to);
    const std::vector<QString> ascending{nineAsUtc, tenLocal, elevenAsUtc};
    const std::vector<QString> descending{elevenAsUtc, tenLocal, nineAsUtc};
    EXPECT_EQ(listed, std::string(reader.name) == "reservations by time" ? ascending : descending);
  }
}

}  // namespace
}  // namespace orvanta
