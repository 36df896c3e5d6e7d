/*
 * Checks that the date windows and time-ordered lists of several DAOs go by the instant a row
 * stands for, though rows are stored with different UTC offsets. A case pairs a function that
 * seeds one row at a given time with one that lists ids, so a single test body serves many
 * queries. Each test pins the zone to Cairo before it builds local times, seeds rows in local and
 * UTC form, and compares the listed ids with the expected ones. The cases of a test share one
 * database, so they stay apart by table, link, status or entity type.
 */
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/package_definitions_dao.h"
#include "core/database/daos/package_entries_dao.h"
#include "core/database/tables/pricing_plans_table.h"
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
  // Pairs a window query with the insert that feeds it. Both functions take the fixture as an
  // argument because readers() is static and has no `this` to capture.
  struct Reader {
    // Serves as the trace label, and OrderRowsByInstantAcrossOffsets also compares it with
    // "reservations by time" to pick the expected direction, so a rename has to be made in both
    // places.
    const char* name;
    // Stores one row at `at` and returns its id.
    std::function<QString(DateWindows&, const DateTime& at)> seed;
    // The ids listed for the window, in the reader's order.
    std::function<std::vector<QString>(DateWindows&, const DateTime& from, const DateTime& to)> list;
  };

  // Creates the shared resource on the first call and returns the same id afterwards. Sessions and
  // reservations need a resource to refer to, but the tests do not care which one.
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

  // Works for any row type with an `id` and keeps the order of the rows, which the ordering tests
  // rely on.
  template <class Row>
  static std::vector<QString> ids(const std::vector<Row>& rows) {
    std::vector<QString> out;
    for (const Row& row : rows) out.push_back(row.id);
    return out;
  }

  // A seeded row gets `at` for each of the times passed to its insert, so the expected ids do not
  // depend on which of those columns a query filters or sorts by. The lists come back newest first
  // for sessions and orders, and oldest first for reservations.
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

  // Runs while the fixture is constructed, after the DaoTest base, so a user id is ready before
  // any test body inserts an order, reservation or transaction that names an employee.
  QString employee = seedUser();
  // Empty until resource() is first called. GoogleTest builds a new fixture for each test, so the
  // id does not carry over to another test's database.
  QString resourceId;
};

// Checks membership alone: two rows inside the local day and two just outside it, for each reader.
// The order of the result is the subject of the next test.
TEST_F(DateWindows, HoldTheInstantsOfRowsWrittenUnderAnotherOffset) {
  // Has to stand before the DateTime::local calls, since they read wall-clock values in the zone
  // that is current at that moment.
  const testing::ScopedTimeZone cairo("Africa/Cairo");  // +03:00 in June
  // The local day of 2 June 2025 runs from 1 June 21:00 to 2 June 20:59:59.999 in UTC.
  const DateTime from = DateTime::local(2025, 6, 2, 0, 0);
  // The last millisecond of the day, so that the window covers the whole local day at millisecond
  // precision.
  const DateTime to = DateTime::local(2025, 6, 2, 23, 59, 59, 999);
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    // 21:30 UTC plus three hours is 00:30 on 2 June. Its UTC text still carries the date 1 June,
    // so a comparison of texts with the local bound would lose this row.
    const QString early = reader.seed(*this, DateTime::utc(2025, 6, 1, 21, 30));  // 00:30 local: inside
    const QString late = reader.seed(*this, DateTime::utc(2025, 6, 2, 20, 0));    // 23:00 local: inside
    // The opposite trap: 22:00 on 2 June as UTC text sorts before the local upper bound of
    // 23:59:59.999, so a comparison of texts would let this row in.
    reader.seed(*this, DateTime::utc(2025, 6, 2, 22, 0));                         // 01:00 next day: outside
    // One minute before the window opens at 21:00 UTC.
    reader.seed(*this, DateTime::utc(2025, 6, 1, 20, 59));                        // 23:59 the day before
    std::vector<QString> listed = reader.list(*this, from, to);
    // The readers differ in direction, so both sides are sorted and the comparison comes down to
    // which ids were found.
    std::sort(listed.begin(), listed.end());
    std::vector<QString> expected{early, late};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
  }
}

// Seeds three rows inside the window in the order 10:00, 09:00, 11:00 local time. That order is
// neither ascending nor descending, so a query that returned rows as inserted would fail for each
// reader.
TEST_F(DateWindows, OrderRowsByInstantAcrossOffsets) {
  const testing::ScopedTimeZone cairo("Africa/Cairo");
  const DateTime from = DateTime::local(2025, 6, 2, 0, 0);
  const DateTime to = DateTime::local(2025, 6, 2, 23, 59, 59, 999);
  for (const Reader& reader : readers()) {
    SCOPED_TRACE(reader.name);
    // 10:00 local written as local text (+03:00) between 09:00 and 11:00 written as UTC texts: as
    // texts the local one would sort after both.
    const QString tenLocal = reader.seed(*this, DateTime::local(2025, 6, 2, 10, 0));
    // 06:00 UTC is 09:00 in Cairo and 08:00 UTC is 11:00, while 10:00 local is 07:00 UTC. As
    // instants the rows are 06:00, 07:00 and 08:00, with the local one in the middle.
    const QString nineAsUtc = reader.seed(*this, DateTime::utc(2025, 6, 2, 6, 0));
    const QString elevenAsUtc = reader.seed(*this, DateTime::utc(2025, 6, 2, 8, 0));
    const std::vector<QString> listed = reader.list(*this, from, to);
    const std::vector<QString> ascending{nineAsUtc, tenLocal, elevenAsUtc};
    const std::vector<QString> descending{elevenAsUtc, tenLocal, nineAsUtc};
    // Reservations are expected oldest first and the other readers newest first. Wrapping the name
    // in std::string makes == compare characters; two const char* would compare addresses.
    EXPECT_EQ(listed, std::string(reader.name) == "reservations by time" ? ascending : descending);
  }
}

// The readers that list without a window order by instant too: one row written as local text
// (+03:00) between two written as UTC texts, which as texts would sort after both.
TEST_F(DateWindows, ListsWithoutAWindowOrderByInstantAcrossOffsets) {
  const testing::ScopedTimeZone cairo("Africa/Cairo");
  // These ids are fixed before the inserts because the cases further down capture them to link
  // their rows to the same customer, session and package.
  const QString customer = newId();
  const QString buyer = newId();
  const QString session = newId();
  const QString package = newId();
  // Inserts the rows the cases depend on, with a referenced row going in before the one that names
  // it: plan before definition, buyer before sale, sale before package.
  sync([&](AppDatabase& d) {
    const DateTime now = DateTime::now();
    d.customersDao().insertCustomer(CustomersCompanion::insert(customer, QStringLiteral("منى"), now, now));
    // No customer is set on this session, so it stays out of the list that "a customer's sessions"
    // compares, which must hold exactly the three seeded ids.
    d.sessionsDao().insertSession(
        SessionsCompanion::insert(session, resource(), QStringLiteral("زائر"), now, QStringLiteral("active"), now, now));
    const QString plan = newId();
    const QString definition = newId();
    d.pricingPlans().insert(PricingPlansCompanion::insert(plan, QStringLiteral("ساعة"), 4000, now, now));
    d.packageDefinitionsDao().insertDefinition(
        PackageDefinitionsCompanion::insert(definition, QStringLiteral("باقة"), plan, 600, 30000, now, now));
    const QString sale = newId();
    auto saleRow = TransactionsCompanion::insert(sale, QStringLiteral("package_sale"), 30000, QStringLiteral("cash"),
                                                 employee, now, now);
    // The package was bought by someone else, so the customer's own list below stays as it is.
    d.customersDao().insertCustomer(CustomersCompanion::insert(buyer, QStringLiteral("سارة"), now, now));
    saleRow.customerId = std::optional<QString>(buyer);
    d.transactions().insert(saleRow);
    d.customerPackagesDao().insertPackage(CustomerPackagesCompanion::insert(
        package, customer, definition, QStringLiteral("باقة"), plan, QStringLiteral("ساعة"), 600, 30000, sale,
        QStringLiteral("active"), now, now));
  });
  // Like Reader, but its list takes no bounds and the direction is stated per case, so nothing
  // hangs on the name here.
  struct Ordered {
    const char* name;
    std::function<QString(DateWindows&, const DateTime& at)> seed;
    std::function<std::vector<QString>(DateWindows&)> list;
    // Selects the expected order: true for 11:00, 10:00, 09:00, false for the reverse.
    bool newestFirst;
  };
  // The lambdas capture the ids above and `this` by reference, so they are valid just while this
  // test body runs. Rows of earlier cases remain in the database, so a new case needs a link,
  // status or type that sets its rows apart from those.
  const std::vector<Ordered> cases = {
      {"a customer's transactions",
       [&](DateWindows&, const DateTime& at) {
         const QString id = newId();
         sync([&](AppDatabase& d) {
           auto row = TransactionsCompanion::insert(id, QStringLiteral("sale"), 100, QStringLiteral("cash"), employee, at, at);
           // The link is what brings the transaction into this customer's profile; the package
           // sale above belongs to the buyer and must not turn up there.
           row.customerId = std::optional<QString>(customer);
           d.transactions().insert(row);
         });
         return id;
       },
       [&](DateWindows&) { return ids(sync([&](AppDatabase& d) { return d.customersDao().loadProfileFacts(customer)->recentTransactions; })); },
       true},
      {"a customer's sessions",
       [&](DateWindows&, const DateTime& at) {
         const QString id = newId();
         const QString r = resource();
         sync([&](AppDatabase& d) {
           auto row = SessionsCompanion::insert(id, r, QStringLiteral("زائر"), at, QStringLiteral("completed"), at, at);
           // Ties the session to the customer, unlike the active session inserted at the top of
           // the test.
           row.customerId = std::optional<QString>(customer);
           d.sessionsDao().insertSession(row);
         });
         return id;
       },
       [&](DateWindows&) { return ids(sync([&](AppDatabase& d) { return d.customersDao().loadProfileFacts(customer)->recentSessions; })); },
       true},
      {"active customers by last visit",
       [&](DateWindows&, const DateTime& at) {
         const QString id = newId();
         sync([&](AppDatabase& d) {
           // The start of the id is added to the name to tell the seeded customers apart.
           auto row = CustomersCompanion::insert(id, QStringLiteral("عميل ") + id.left(4), at, at);
           // This is the time the case is about. The customer and the buyer from the top of the
           // test have none.
           row.lastVisitAt = std::optional<DateTime>(at);
           d.customersDao().insertCustomer(row);
         });
         return id;
       },
       [&](DateWindows&) {
         std::vector<QString> listed = ids(sync([](AppDatabase& d) { return d.customersDao().listActiveCustomers(); }));
         // Both are active customers and so appear in the list, where they would break the
         // comparison with three ids. Removing them leaves the order of the others as it was.
         for (const QString& unvisited : {customer, buyer}) {  // never visited: last
           listed.erase(std::remove(listed.begin(), listed.end(), unvisited), listed.end());
         }
         return listed;
       },
       true},
      {"a session's billable orders",
       [&](DateWindows&, const DateTime& at) {
         const QString id = newId();
         sync([&](AppDatabase& d) {
           // The status "delivered" also matters to the next case: these three orders are still in
           // the table then, and the active list must leave them out.
           auto row = CafeteriaOrdersCompanion::insert(id, 3000, QStringLiteral("delivered"), employee, at, at);
           row.sessionId = std::optional<QString>(session);
           d.cafeteriaOrdersDao().insertOrder(row);
         });
         return id;
       },
       [&](DateWindows&) {
         return ids(sync([&](AppDatabase& d) { return d.cafeteriaOrdersDao().getBillableOrdersBySessionId(session); }));
       },
       true},
      {"active cafeteria orders",
       [&](DateWindows&, const DateTime& at) {
         const QString id = newId();
         sync([&](AppDatabase& d) {
           // Pending and without a session, so the order counts as active but belongs to no
           // session's bill.
           d.cafeteriaOrdersDao().insertOrder(
               CafeteriaOrdersCompanion::insert(id, 3000, QStringLiteral("pending"), employee, at, at));
         });
         return id;
       },
       [&](DateWindows&) { return ids(sync([](AppDatabase& d) { return d.cafeteriaOrdersDao().getActiveOrders(); })); },
       false},
      {"loyalty entries",
       [&](DateWindows&, const DateTime& at) {
         const QString id = newId();
         sync([&](AppDatabase& d) {
           // The insert takes a single time, so `at` is the one value given here that can place
           // the entry.
           d.loyaltyEntriesDao().insertEntry(
               LoyaltyEntriesCompanion::insert(id, customer, QStringLiteral("earn"), 5, newId(), at));
         });
         return id;
       },
       [&](DateWindows&) { return ids(sync([&](AppDatabase& d) { return d.loyaltyEntriesDao().getForCustomer(customer); })); },
       true},
      {"package entries",
       [&](DateWindows&, const DateTime& at) {
         const QString id = newId();
         sync([&](AppDatabase& d) {
           // Needs the package inserted at the top. These entries are expected oldest first,
           // unlike the loyalty entries.
           d.packageEntriesDao().insertEntry(
               PackageEntriesCompanion::insert(id, package, QStringLiteral("usage"), 10, 500, newId(), at));
         });
         return id;
       },
       [&](DateWindows&) { return ids(sync([&](AppDatabase& d) { return d.packageEntriesDao().getForPackage(package); })); },
       false},
      {"the audit search",
       [&](DateWindows&, const DateTime& at) {
         const QString id = newId();
         sync([&](AppDatabase& d) {
           // The entity type "ordering" marks the rows of this case, so that the search below can
           // leave out other audit rows.
           d.auditLogsDao().insertAuditLog(
               AuditLogsCompanion::insert(id, QStringLiteral("UPDATE"), QStringLiteral("ordering"), at));
         });
         return id;
       },
       [&](DateWindows&) {
         AuditLogSearch search;
         // Start and end stay unset, so the search runs without a window and the entity type is
         // its one filter.
         search.entityType = QStringLiteral("ordering");
         return ids(sync([&](AppDatabase& d) { return d.auditLogsDao().searchAuditLogs(search); }));
       },
       true},
  };
  for (const Ordered& c : cases) {
    SCOPED_TRACE(c.name);
    // The same three instants as in the window test, again seeded with the middle one first so
    // that insertion order matches neither expectation.
    const QString tenLocal = c.seed(*this, DateTime::local(2025, 6, 2, 10, 0));
    const QString nineAsUtc = c.seed(*this, DateTime::utc(2025, 6, 2, 6, 0));
    const QString elevenAsUtc = c.seed(*this, DateTime::utc(2025, 6, 2, 8, 0));
    const std::vector<QString> ascending{nineAsUtc, tenLocal, elevenAsUtc};
    const std::vector<QString> descending{elevenAsUtc, tenLocal, nineAsUtc};
    EXPECT_EQ(c.list(*this), c.newestFirst ? descending : ascending);
  }
}

// The audit search's bounds compare instants: a row written as UTC text inside the local window
// is found, one just outside is not, whatever its text says.
TEST_F(DateWindows, TheAuditSearchBoundsHoldInstants) {
  const testing::ScopedTimeZone cairo("Africa/Cairo");
  // Inserts an audit row at the given time and returns its id; the ids of the two rows meant to
  // fall outside the window are dropped.
  const auto add = [&](const DateTime& at) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      d.auditLogsDao().insertAuditLog(AuditLogsCompanion::insert(id, QStringLiteral("UPDATE"), QStringLiteral("w"), at));
    });
    return id;
  };
  const QString early = add(DateTime::utc(2025, 6, 1, 21, 30));  // 00:30 local on 2 June
  add(DateTime::utc(2025, 6, 1, 20, 59));                          // 23:59 local on 1 June
  // Written in local form, while the other row inside the window is in UTC form, so the bounds
  // have to accept both kinds of text.
  const QString late = add(DateTime::local(2025, 6, 2, 23, 0));
  add(DateTime::utc(2025, 6, 2, 22, 0));  // 01:00 local on 3 June
  // No entity type is set, so the two bounds alone decide which rows are found.
  AuditLogSearch search;
  search.start = DateTime::local(2025, 6, 2, 0, 0);
  search.end = DateTime::local(2025, 6, 2, 23, 59, 59, 999);
  // Newest first: 23:00 local is 20:00 UTC on 2 June, later than 21:30 UTC on 1 June. The two
  // expected rows also prove that those at 23:59 the day before and 01:00 the day after are left
  // out.
  EXPECT_EQ(ids(sync([&](AppDatabase& d) { return d.auditLogsDao().searchAuditLogs(search); })),
            (std::vector<QString>{late, early}));
}

}  // namespace
}  // namespace orvanta
