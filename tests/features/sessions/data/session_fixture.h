/*
 * Prepares a database in which a session can be started and charged, and gives tests short calls
 * to do so. SetUp works in order of dependency: users, activity and plan, then the resource and
 * its pricing option, and last the services over them. Sessions are started through the real
 * repository, while customers, shifts and cafeteria orders are written straight into their tables.
 * Tests steer time through the fake clock and tax through a plain member.
 */
#pragma once

#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/tables/cafeteria_orders_table.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/customer_memberships_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/utils/audit_logger.h"
#include "core/utils/tax_policy.h"
#include "features/audit/data/repositories/audit_repository_impl.h"
#include "features/sessions/data/repositories/session_repository_impl.h"

#include "support/dao_fixture.h"
#include "support/fake_clock.h"
#include "support/seeded_users.h"

namespace orvanta::testing {

// A lounge with one resource on one hourly option (3000 an hour, 15-minute steps, minimum 500),
// an administrator and an employee, tax at 14 %, and the repository over a fake clock.
class SessionFixture : public DaoTest {
 protected:
  void SetUp() override {
    admin = orvanta::testing::seedUser(*db, {QStringLiteral("manager"), QStringLiteral("admin")});
    employee = orvanta::testing::seedUser(*db, {QStringLiteral("cashier"), QStringLiteral("employee")});
    activity = seedActivity(QStringLiteral("نشاط التجربة"));
    plan = seedPlan(3000, activity);
    // At 3000 an hour, one 15-minute step is worth 750, so the minimum charge of 500 lies below a
    // single step.
    sql("UPDATE pricing_plans SET rounding_increment_minutes = 15, minimum_charge = 500 WHERE id = ?", {plan});
    resource = seedResource(3000);
    sync([&](AppDatabase& d) { d.resourcePricingOptionsDao().setActivityOptions(resource, activity, {plan}, plan); });
    auditRepository = std::make_shared<AuditRepositoryImpl>(*db);
    audit = std::make_shared<AuditLogger>(*auditRepository);
    // The policy reads the member at each call, whatever key it is asked for, so a test can change
    // the tax after SetUp. The captured `this` ties the policy to the fixture's lifetime.
    taxPolicy = std::make_shared<TaxPolicy>([this](const QString&) -> std::optional<double> { return taxFraction; });
    repository = std::make_shared<SessionRepositoryImpl>(db, audit, taxPolicy, nullptr, nullptr, clock);
  }

  template <class T>
  static T ok(const QFuture<Result<T>>& future) {
    // Blocks until the future has finished without running this thread's events, so it suits
    // futures that need nothing from this thread. A failure is recorded with its text and does not
    // end the test by itself.
    Result<T> r = future.result();
    if (r.isFailure()) ADD_FAILURE() << r.failure().toString().toStdString();
    return std::move(r).value();
  }

  // Starts a session for a guest known by name alone; `startFor` passes a customer id instead and
  // no name.
  Session start(const QString& name = QStringLiteral("زائر")) {
    StartSessionParams p;
    p.resourceId = resource;
    p.employeeId = employee;
    p.customerName = name;
    return ok(repository->startSession(p));
  }

  Session startFor(const QString& customerId) {
    StartSessionParams p;
    p.resourceId = resource;
    p.employeeId = employee;
    p.customerId = customerId;
    return ok(repository->startSession(p));
  }

  QString seedCustomer(const QString& name, const std::optional<QString>& phone = std::nullopt) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = CustomersCompanion::insert(id, name, DateTime::now(), DateTime::now());
      row.phone = phone;
      d.customers().insert(row);
    });
    return id;
  }

  // Not part of SetUp, so a test has no shift until it calls this. The shift belongs to the same
  // employee who starts the sessions.
  void openShift() {
    sync([&](AppDatabase& d) {
      const DateTime now = DateTime::now();
      d.shifts().insert(ShiftsCompanion::insert(newId(), employee, 0, now, now, now));
    });
  }

  // A cafeteria order on the session with items of the given totals (one unit each).
  QString seedCafeteriaOrder(const QString& sessionId, const std::vector<int64_t>& itemTotals,
                             const QString& status = QStringLiteral("pending")) {
    const QString orderId = newId();
    sync([&](AppDatabase& d) {
      const DateTime now = DateTime::now();
      // The category is created with the first order and reused by later ones, while each item
      // gets a product of its own.
      if (category.isEmpty()) {
        category = newId();
        d.categories().insert(CategoriesCompanion::insert(category, QStringLiteral("مشروبات"), now, now));
      }
      int64_t total = 0;
      // The order's total is the sum of its items: totals of 1000 and 500 give an order of 1500
      // with two items.
      for (int64_t t : itemTotals) total += t;
      auto order = CafeteriaOrdersCompanion::insert(orderId, total, status, employee, now, now);
      order.sessionId = std::optional<QString>(sessionId);
      d.cafeteriaOrders().insert(order);
      std::vector<CafeteriaOrderItemsCompanion> items;
      for (size_t i = 0; i < itemTotals.size(); ++i) {
        const QString productId = newId();
        d.products().insert(ProductsCompanion::insert(productId, QStringLiteral("صنف %1").arg(i + 1), category,
                                                      itemTotals[i], 0, now, now));
        // Each item is stamped one microsecond after the one before, so sorting by time keeps the
        // order of `itemTotals`.
        items.push_back(CafeteriaOrderItemsCompanion::insert(newId(), orderId, productId, QStringLiteral("صنف %1").arg(i + 1),
                                                             1, itemTotals[i], itemTotals[i], now.addMicroseconds(int64_t(i))));
      }
      // Inserted last, because the items refer to both the order and the products written above.
      d.cafeteriaOrderItemsDao().insertOrderItems(items);
    });
    return orderId;
  }

  // Drives the session repository; the rows seeded directly in this fixture take DateTime::now()
  // instead.
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  double taxFraction = 0.14;
  QString admin, employee, activity, plan, resource, category;
  std::shared_ptr<AuditRepositoryImpl> auditRepository;
  std::shared_ptr<AuditLogger> audit;
  std::shared_ptr<TaxPolicy> taxPolicy;
  std::shared_ptr<SessionRepositoryImpl> repository;
};

}  // namespace orvanta::testing
