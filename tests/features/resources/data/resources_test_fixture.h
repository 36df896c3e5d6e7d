/*
 * Gives resource tests a seeded database and ready-made repositories, so that a test can act
 * through a repository and then read the rows behind it. The data sources, repositories and seed
 * helpers share one db, so a row written by seedSession is in the file the repositories read.
 * Users are created in SetUp, after the members are built, so the user ids are empty until it has
 * run. The outcome function flattens a Result into one string for comparison.
 */
#pragma once

#include "core/database/daos/activities_dao.h"
#include "core/database/daos/pricing_plans_dao.h"
#include "core/database/daos/resource_pricing_options_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/reservations_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/media/managed_media_store.h"
#include "features/resources/data/datasources/pricing_plan_local_data_source.h"
#include "features/resources/data/datasources/resource_local_data_source.h"
#include "features/resources/data/repositories/activity_repository_impl.h"
#include "features/resources/data/repositories/pricing_plan_repository_impl.h"
#include "features/resources/data/repositories/resource_audit_writer.h"
#include "features/resources/data/repositories/resource_repository_impl.h"
#include "core/security/permission.h"

#include "support/await_future.h"
#include "support/dao_fixture.h"
#include "support/fake_clock.h"
#include "support/seeded_users.h"

namespace orvanta::testing {

// The three repositories over a fresh file, a fake clock at 2026-03-14 10:00 and a media store
// in the test's folder, with an administrator, a clerk granted manageResources and a plain clerk.
class ResourcesTest : public DaoTest {
 protected:
  void SetUp() override {
    admin = ::orvanta::testing::seedUser(*db, {.username = "admin", .role = "admin"});
    clerk = ::orvanta::testing::seedUser(*db, {.username = "clerk", .role = "employee"});
    plainClerk = ::orvanta::testing::seedUser(*db, {.username = "plain", .role = "employee"});
    // The grant row refers to clerk by id, so it follows the seeding of that user; plainClerk gets
    // no such row, which leaves the two clerks differing by this grant.
    sync([&](AppDatabase& d) {
      d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(
          clerk, permissionName(Permission::manageResources), true));
    });
  }

  // Writes the row directly with the status text as given, so a test can put a resource in a state
  // without the steps that lead to it. Its times come from DateTime::now(), not from clock.
  void seedSession(const QString& resourceId, const QString& status) {
    sync([&](AppDatabase& d) {
      d.sessions().insert(SessionsCompanion::insert(newId(), resourceId, QStringLiteral("زبون"), DateTime::now(),
                                                    status, DateTime::now(), DateTime::now()));
    });
  }

  // The row is recorded under admin, so SetUp must have run. The caller sets the reservation time
  // through at, while the two closing timestamps are taken from DateTime::now().
  void seedReservation(const QString& resourceId, const QString& status, const QDateTime& at) {
    sync([&](AppDatabase& d) {
      d.reservations().insert(ReservationsCompanion::insert(newId(), resourceId, QStringLiteral("زبون"),
                                                            QStringLiteral("0100"), DateTime::fromQDateTime(at), 60,
                                                            status, admin, DateTime::now(), DateTime::now()));
    });
  }

  // Sorting by rowid returns the entries in the order they were inserted, even when the fake clock
  // gives several the same time.
  std::vector<AuditLogModel> auditRows(const QString& entityId) {
    return sync([&](AppDatabase& d) { return d.auditLogs().list("WHERE entity_id = ? ORDER BY rowid", {entityId}); });
  }

  // The lookup result is dereferenced at once, so id must name a stored resource.
  ResourceModel storedResource(const QString& id) {
    return *sync([&](AppDatabase& d) { return d.resources().lookup("WHERE id = ?", {id}); });
  }

  // Takes params by value so that filling in admin for an empty actor leaves the caller's copy
  // alone. The check is an EXPECT because a fatal ASSERT cannot be used in a function that returns
  // a value.
  Resource create(CreateResourceParams params) {
    if (params.actorUserId.isEmpty()) params.actorUserId = admin;
    auto result = await(resources->createResource(params));
    EXPECT_TRUE(result.isOk()) << (result.isFailure() ? result.failure().message().toStdString() : "");
    return result.value();
  }

  QString admin, clerk, plainClerk;
  // Members are initialised in declaration order, and the later ones take the earlier ones as
  // arguments. Moving clock, a data source or audit below a repository would hand that repository
  // an empty pointer.
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  std::shared_ptr<ManagedMediaStore> media =
      std::make_shared<ManagedMediaStore>([path = folder.path()] { return path; });
  std::shared_ptr<ResourceLocalDataSource> resourceSource = std::make_shared<ResourceLocalDataSource>(*db);
  std::shared_ptr<PricingPlanLocalDataSource> planSource = std::make_shared<PricingPlanLocalDataSource>(*db);
  std::shared_ptr<ResourceAuditWriter> audit = std::make_shared<ResourceAuditWriter>(clock);
  std::shared_ptr<ResourceRepository> resources =
      std::make_shared<ResourceRepositoryImpl>(resourceSource, planSource, audit, db, media, clock);
  std::shared_ptr<PricingPlanRepository> plans =
      std::make_shared<PricingPlanRepositoryImpl>(planSource, audit, db, clock);
  std::shared_ptr<ActivityRepository> activities =
      std::make_shared<ActivityRepositoryImpl>(db, planSource, audit, clock);
};

// "<code>: <message>" of a failed result, "" for a success.
template <class T>
QString outcome(const Result<T>& result) {
  // Returning early keeps failure() from being asked of a success.
  if (result.isOk()) return {};
  return result.failure().code() + QStringLiteral(": ") + result.failure().message();
}

}  // namespace orvanta::testing
