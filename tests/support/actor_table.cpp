/*
 * Builds the accounts a permission-guarded write is tried with, and pairs them with the answer
 * expected for one right. The accounts are stored first, because the override rows need their ids.
 * The expected answers are written out by hand, except the plain employee's, which comes from the
 * permission checker.
 */
#include "support/actor_table.h"

#include "core/utils/id_generator.h"
#include "core/utils/permission_checker.h"
#include "support/seeded_users.h"
#include "support/temp_data_folder.h"

namespace orvanta::testing {

namespace {

QString account(AppDatabase& db, const char* role, bool active = true, bool deleted = false) {
  return seedUser(db, {.username = QStringLiteral("actor-") + newUuidV4().left(8),
                       .role = QString::fromLatin1(role),
                       .isActive = active,
                       .isDeleted = deleted,
                       .passwordHash = QStringLiteral("not-a-hash")});
}

// A withdrawal is a stored row with granted 0, not a missing row; without a row the role's default
// decides.
void override(AppDatabase& db, const QString& userId, Permission right, bool granted) {
  onWorker(db, [&](AppDatabase& d) {
    d.execute("INSERT OR REPLACE INTO user_permission_grants (user_id, permission, granted) VALUES (?, ?, ?)",
              {SqlValue(userId), SqlValue(permissionName(right)), SqlValue(static_cast<long long>(granted ? 1 : 0))});
  });
}

}  // namespace

ActorTable seedActors(AppDatabase& db, Permission right, const std::vector<Permission>& alsoGranted) {
  ActorTable t;
  t.activeAdmin = account(db, "admin");
  t.grantedEmployee = account(db, "employee");
  t.plainEmployee = account(db, "employee");
  t.withdrawnAdmin = account(db, "admin");
  t.deactivatedAdmin = account(db, "admin", false);
  t.deletedAdmin = account(db, "admin", true, true);
  override(db, t.grantedEmployee, right, true);
  override(db, t.withdrawnAdmin, right, false);
  // Keep `right` itself out of this list: the plain employee would gain it, while its row below
  // still expects the role's default.
  for (const Permission other : alsoGranted) {
    override(db, t.grantedEmployee, other, true);
    override(db, t.plainEmployee, other, true);
  }
  const PermissionOverrides none{PermissionGrants{}};
  // With no overrides this yields the employee role's default, so a right that employees hold
  // anyway expects the plain employee to be accepted.
  const bool employeesHoldIt = PermissionChecker().hasPermission(UserRole::employee, right, none);
  // The last flag tells the role, not the outcome, so it stays true for administrators who must be
  // refused.
  t.rows = {
      {"active administrator", t.activeAdmin, true, true},
      {"employee granted the right", t.grantedEmployee, true},
      {"employee without an override", t.plainEmployee, employeesHoldIt},
      {"administrator with the right withdrawn", t.withdrawnAdmin, false, true},
      {"deactivated administrator", t.deactivatedAdmin, false, true},
      {"deleted administrator", t.deletedAdmin, false, true},
      {"unknown id", newUuidV4(), false},
      {"blank id", QStringLiteral("  "), false},
      {"injection-looking id", QStringLiteral("' OR role='admin' --"), false},
  };
  return t;
}

}  // namespace orvanta::testing
