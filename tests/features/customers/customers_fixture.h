#pragma once

#include "core/database/daos/customer_packages_dao.h"
#include "core/database/daos/customers_dao.h"
#include "core/database/daos/loyalty_entries_dao.h"
#include "core/database/daos/package_definitions_dao.h"
#include "core/database/daos/package_entries_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/tables/pricing_plans_table.h"
#include "core/security/approval_grants.h"
#include "core/utils/permission_checker.h"
#include "features/customers/data/datasources/customer_merge_service.h"
#include "features/customers/data/datasources/customers_local_data_source.h"
#include "features/customers/data/repositories/customer_repository_impl.h"
#include "features/users/data/repositories/user_repository_impl.h"
#include "features/users/domain/services/approver_check.h"
#include "features/users/domain/usecases/user_usecases.h"

#include "support/customer_history_fixture.h"
#include "support/fake_clock.h"
#include "support/seeded_users.h"

namespace orvanta::testing {

inline const DateTime kCustomerDay = DateTime::local(2026, 3, 14, 9, 0);

// A database with an administrator, an employee, a resource and a package plan, the customer
// register and merge over a fake clock, and helpers that seed customers and their history.
class CustomersTest : public CustomerHistoryTest {
 protected:
  CustomersTest() : CustomerHistoryTest(kCustomerDay) {}

  void SetUp() override {
    CustomerHistoryTest::SetUp();
    sync([&](AppDatabase& d) {
      d.users().insert(UsersCompanion::insert(employee, QStringLiteral("employee-1"), QStringLiteral("hash"),
                                              QStringLiteral("employee"), kCustomerDay, kCustomerDay));
    });
  }

  CustomerModel row(const QString& id) {
    return *sync([&](AppDatabase& d) { return d.customersDao().getCustomerIncludingDeleted(id); });
  }

  void deny(const QString& userId, const char* permission) {
    sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, ?, 0)",
        {userId, QString::fromLatin1(permission)});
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

  // Gives the account the seeded password (kSeedPassword) and answers its user name.
  QString withSeedPassword(const QString& userId) { return giveSeedPassword(*db, userId); }
  std::shared_ptr<AuthenticateUser> authentication() {
    return std::make_shared<AuthenticateUser>(std::make_shared<UserRepositoryImpl>(db));
  }
  // The grant the approver check issues from `grants` when the account types the seeded password
  // for `scope` (empty when the check refuses him).
  ApprovalGrant approvalGrant(const QString& userId, const ApprovalScope& scope) {
    return seededApprovalGrant(db, userId, scope, grants);
  }
  // As the sign-in does: the account's own grants, as the approver check reads them.
  static void signedInWith(const QString& userId, const PermissionGrants& overrides) {
    PermissionChecker::rememberGrants(userId, overrides);
  }

  template <class T>
  static Result<T> done(Future<T> future) {
    return future.result();
  }

  std::shared_ptr<test::FakeClock> clock =
      std::make_shared<test::FakeClock>(QDateTime(QDate(2026, 3, 14), QTime(12, 0)));
  // The grants of approvals, in memory, living their two minutes on the fake clock.
  std::shared_ptr<ApprovalGrants> grants = std::make_shared<ApprovalGrants>(clock);
  std::shared_ptr<CustomersLocalDataSource> register_ = std::make_shared<CustomersLocalDataSource>(clock);
  std::shared_ptr<CustomerMergeService> merges = std::make_shared<CustomerMergeService>(clock);
  std::shared_ptr<CustomerRepositoryImpl> repository =
      std::make_shared<CustomerRepositoryImpl>(db, register_, merges);
  QString admin = recorder_;
  QString employee = newId();
};

}  // namespace orvanta::testing
