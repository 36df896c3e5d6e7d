/*
 * Seeds the rows that a customer's history is read from, with every time falling back to one fixed
 * day so that results do not depend on the clock. The members create the recorder, the resource
 * and the ids while the fixture is constructed; the set-up then stores the plan and package
 * definition under those ids. A test seeds a customer first and passes the returned id to the
 * helpers that add money rows, sessions and packages.
 */
#pragma once

#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/package_definitions_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/tables/pricing_plans_table.h"

#include "support/dao_fixture.h"

namespace orvanta::testing {

// A database with a resource and a package plan, and the rows of a customer's history seeded on
// `day_`: the customer, money rows recorded by `recorder_`, sessions and packages.
class CustomerHistoryTest : public DaoTest {
 protected:
  explicit CustomerHistoryTest(DateTime day) : day_(day) {}

  // A derived fixture with its own set-up must call this one, or packages would name a plan and
  // definition that were not stored. The plan goes in first because the definition refers to it.
  void SetUp() override {
    sync([&](AppDatabase& d) {
      d.pricingPlans().insert(PricingPlansCompanion::insert(plan, QStringLiteral("ساعة"), 4000, day_, day_));
      d.packageDefinitionsDao().insertDefinition(
          PackageDefinitionsCompanion::insert(definition, QStringLiteral("باقة"), plan, 600, 30000, day_, day_));
    });
  }

  QString seedCustomer(const QString& name, std::optional<QString> phone = std::nullopt,
                       std::optional<DateTime> lastVisit = std::nullopt) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = CustomersCompanion::insert(id, name, day_, day_);
      row.phone = phone;
      row.lastVisitAt = lastVisit;
      d.customersDao().insertCustomer(row);
    });
    return id;
  }

  // The default id is made anew on each call; pass one when a test must know it beforehand.
  QString addTransaction(const QString& customerId, const char* type, int64_t amount, const char* method,
                         std::optional<DateTime> at = std::nullopt, QString id = newId()) {
    const DateTime when = at.value_or(day_);
    sync([&](AppDatabase& d) {
      auto row = TransactionsCompanion::insert(id, QString::fromLatin1(type), amount, QString::fromLatin1(method),
                                               recorder_, when, when);
      row.customerId = std::optional<QString>(customerId);
      d.transactions().insert(row);
    });
    return id;
  }

  // The end is stored as given and is not derived from the status, so a finished session needs its
  // end passed explicitly.
  QString addSession(const QString& customerId, const char* status, std::optional<DateTime> start = std::nullopt,
                     std::optional<DateTime> end = std::nullopt) {
    const QString id = newId();
    const DateTime from = start.value_or(day_);
    sync([&](AppDatabase& d) {
      auto row = SessionsCompanion::insert(id, resource, QStringLiteral("زائر"), from, QString::fromLatin1(status),
                                           from, from);
      row.customerId = std::optional<QString>(customerId);
      row.endTime = end;
      d.sessionsDao().insertSession(row);
    });
    return id;
  }

  QString addPackage(const QString& customerId, int64_t minutes, const char* status = "active",
                     std::optional<DateTime> expiresAt = std::nullopt) {
    const QString id = newId();
    // Each package also adds a cash sale of 30000 on `day_`, which counts in the customer's money
    // rows: two packages add 60000. It is stored first because the package row carries its id.
    const QString sale = addTransaction(customerId, "package_sale", 30000, "cash");
    sync([&](AppDatabase& d) {
      auto row = CustomerPackagesCompanion::insert(id, customerId, definition, QStringLiteral("باقة 10 ساعات"), plan,
                                                   QStringLiteral("ساعة"), minutes, 30000, sale,
                                                   QString::fromLatin1(status), day_, day_);
      row.expiresAt = expiresAt;
      d.customerPackagesDao().insertPackage(row);
    });
    return id;
  }

  DateTime day_;
  // These initializers run before the set-up, in declaration order.
  QString recorder_ = seedUser();
  QString plan = newId();
  QString definition = newId();
  QString resource = seedResource();
};

}  // namespace orvanta::testing
