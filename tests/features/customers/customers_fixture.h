#pragma once

#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/package_definitions_dao.h"
#include "core/database/daos/package_entries_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/tables/pricing_plans_table.h"
#include "features/customers/data/datasources/customer_merge_service.h"
#include "features/customers/data/datasources/customers_local_data_source.h"
#include "features/customers/data/repositories/customer_repository_impl.h"

#include "support/dao_fixture.h"
#include "support/fake_clock.h"

namespace orvanta::testing {

inline const DateTime kCustomerDay = DateTime::local(2026, 3, 14, 9, 0);

// A database with an administrator, an employee, a resource and a package plan, the customer
// register and merge over a fake clock, and helpers that seed customers and their history.
class CustomersTest : public DaoTest {
 protected:
  void SetUp() override {
    sync([&](AppDatabase& d) {
      d.pricingPlans().insert(
          PricingPlansCompanion::insert(plan, QStringLiteral("ساعة"), 4000, kCustomerDay, kCustomerDay));
      d.packageDefinitionsDao().insertDefinition(PackageDefinitionsCompanion::insert(
          definition, QStringLiteral("باقة"), plan, 600, 30000, kCustomerDay, kCustomerDay));
      d.users().insert(UsersCompanion::insert(employee, QStringLiteral("employee-1"), QStringLiteral("hash"),
                                              QStringLiteral("employee"), kCustomerDay, kCustomerDay));
    });
  }

  QString seedCustomer(const QString& name, std::optional<QString> phone = std::nullopt,
                       std::optional<DateTime> lastVisit = std::nullopt) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = CustomersCompanion::insert(id, name, kCustomerDay, kCustomerDay);
      row.phone = phone;
      row.lastVisitAt = lastVisit;
      d.customersDao().insertCustomer(row);
    });
    return id;
  }

  CustomerModel row(const QString& id) {
    return *sync([&](AppDatabase& d) { return d.customersDao().getCustomerIncludingDeleted(id); });
  }

  void deny(const QString& userId, const char* permission) {
    sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, ?, 0)",
        {userId, QString::fromLatin1(permission)});
  }

  QString addTransaction(const QString& customerId, const char* type, int64_t amount, const char* method,
                         DateTime at = kCustomerDay) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto t = TransactionsCompanion::insert(id, QString::fromLatin1(type), amount, QString::fromLatin1(method),
                                             admin, at, at);
      t.customerId = std::optional<QString>(customerId);
      d.transactions().insert(t);
    });
    return id;
  }

  QString addSession(const QString& customerId, const char* status) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto s = SessionsCompanion::insert(id, resource, QStringLiteral("زائر"), kCustomerDay,
                                         QString::fromLatin1(status), kCustomerDay, kCustomerDay);
      s.customerId = std::optional<QString>(customerId);
      d.sessionsDao().insertSession(s);
    });
    return id;
  }

  QString addPackage(const QString& customerId, int64_t minutes, const char* status = "active",
                     std::optional<DateTime> expiresAt = std::nullopt) {
    const QString id = newId();
    const QString sale = addTransaction(customerId, "package_sale", 30000, "cash");
    sync([&](AppDatabase& d) {
      auto p = CustomerPackagesCompanion::insert(id, customerId, definition, QStringLiteral("باقة 10 ساعات"), plan,
                                                 QStringLiteral("ساعة"), minutes, 30000, sale,
                                                 QString::fromLatin1(status), kCustomerDay, kCustomerDay);
      p.expiresAt = expiresAt;
      d.customerPackagesDao().insertPackage(p);
    });
    return id;
  }

  void addPackageUsage(const QString& package, int64_t minutes, int64_t value) {
    sync([&](AppDatabase& d) {
      d.packageEntriesDao().insertEntry(PackageEntriesCompanion::insert(
          newId(), package, QStringLiteral("usage"), minutes, value, newId(), kCustomerDay));
    });
  }

  void addPoints(const QString& customerId, int64_t points) {
    sync([&](AppDatabase& d) {
      d.loyaltyEntriesDao().insertEntry(LoyaltyEntriesCompanion::insert(
          newId(), customerId, QStringLiteral("earn"), points, newId(), kCustomerDay));
    });
  }

  void addMembership(const QString& customerId, DateTime startsAt, DateTime expiresAt) {
    sql("INSERT INTO customer_memberships (id, customer_id, discount_percent, starts_at, expires_at, created_by, "
        "reason, created_at, updated_at) VALUES (?, ?, 10, ?, ?, ?, 'عضوية', ?, ?)",
        {newId(), customerId, startsAt, expiresAt, admin, kCustomerDay, kCustomerDay});
  }

  template <class T>
  static Result<T> done(Future<T> future) {
    return future.result();
  }

  std::shared_ptr<test::FakeClock> clock =
      std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
  std::shared_ptr<CustomersLocalDataSource> register_ = std::make_shared<CustomersLocalDataSource>(clock);
  std::shared_ptr<CustomerMergeService> merges = std::make_shared<CustomerMergeService>(clock);
  std::shared_ptr<CustomerRepositoryImpl> repository =
      std::make_shared<CustomerRepositoryImpl>(db, register_, merges);
  QString admin = seedUser();
  QString employee = newId();
  QString plan = newId();
  QString definition = newId();
  QString resource = seedResource();
};

}  // namespace orvanta::testing
