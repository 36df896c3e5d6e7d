/*
 * Runs the authorizer against a database in a temporary folder, with seeded users and stored
 * permission grants. The tests write rows on the database's worker and then ask through allows(),
 * which turns the outcome of the future into yes or no. The answers must follow the stored rows at
 * the moment of each call.
 */
#include "core/security/actor_authorizer.h"

#include "core/database/app_database.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/error/exceptions.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

class ActorAuthorizerTest : public ::testing::Test {
 protected:
  void SetUp() override { db_ = folder_.openDatabase(); }

  void grant(const QString& userId, const QString& permission, bool granted) {
    testing::onWorker(*db_, [&](AppDatabase& d) {
      (void)d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(userId, permission, granted));
    });
  }

  // Whether the check lets the actor through; any other exception fails the test.
  bool allows(const std::optional<QString>& actor, Permission permission) {
    try {
      // The check reports a refusal through its future, and waitForFinished() rethrows it here. A
      // new authorizer for each call keeps no state from the one before.
      ActorAuthorizer(*db_).require(actor, permission).waitForFinished();
      return true;
    } catch (const PermissionException& e) {
      EXPECT_EQ(e.message(), QStringLiteral("ليس لديك صلاحية للقيام بهذا الإجراء"));
      EXPECT_EQ(e.code(), QStringLiteral("PERMISSION_DENIED"));
      return false;
    }
  }

  // Declared before db_, so the fixture lets go of the database before the folder is destroyed.
  testing::TempDataFolder folder_;
  std::shared_ptr<AppDatabase> db_;
};

TEST_F(ActorAuthorizerTest, TheStoredRoleAndOverridesDecideAndAreReadEachTime) {
  const QString admin = testing::seedUser(*db_, {.username = QStringLiteral("owner"), .role = QStringLiteral("admin")});
  const QString employee = testing::seedUser(*db_, {.username = QStringLiteral("cashier")});
  grant(employee, QStringLiteral("viewCustomerFinancials"), true);
  grant(employee, QStringLiteral("viewSessions"), true);      // already the role's: no change
  grant(employee, QStringLiteral("retiredRight"), true);      // no such right: ignored
  grant(admin, QStringLiteral("editCustomers"), false);

  struct Row {
    QString actor;
    Permission permission;
    bool allowed;
  };
  // An override wins over the role in both directions: the employee gains one right and the
  // administrator loses one. Spaces around an id are ignored, while an unknown or empty id gets
  // the ordinary refusal.
  const Row rows[] = {
      {employee, Permission::viewCustomerFinancials, true},
      {employee, Permission::viewSessions, true},
      {employee, Permission::viewAuditLog, false},
      {admin, Permission::editCustomers, false},
      {admin, Permission::viewAuditLog, true},
      {QStringLiteral("  ") + admin + QStringLiteral(" "), Permission::viewAuditLog, true},
      {QStringLiteral("no-such-user"), Permission::viewSessions, false},
      {QString(), Permission::viewSessions, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(allows(row.actor, row.permission), row.allowed)
        << row.actor.toStdString() << " " << permissionName(row.permission).toStdString();
  }
  EXPECT_FALSE(allows(std::nullopt, Permission::viewSessions));

  // Deactivated after signing in: refused at once.
  testing::onWorker(*db_, [&](AppDatabase& d) {
    d.execute("UPDATE \"users\" SET \"is_active\" = 0 WHERE \"id\" = ?", {admin});
  });
  // The table above allowed this same pair. Only the stored row has changed since, so a remembered
  // answer would fail here.
  EXPECT_FALSE(allows(admin, Permission::viewAuditLog));
}

TEST_F(ActorAuthorizerTest, AStoredRoleThatIsNoRolePermitsNothing) {
  const QString odd = testing::seedUser(*db_, {.username = QStringLiteral("odd"), .role = QStringLiteral("root")});
  // A broken role is reported as a data error, not as a refusal, so allows() cannot be used for
  // it.
  EXPECT_THROW(ActorAuthorizer(*db_).require(odd, Permission::viewSessions).waitForFinished(), DataMappingError);
}

}  // namespace
}  // namespace orvanta
