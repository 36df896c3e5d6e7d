/*
 * Checks which rights a user holds and how rights, roles and users behave as stored values. A
 * decision starts from the role's table and is then changed by overrides, either passed with the
 * question or remembered earlier under a user id. The remembered ones are shared by all checker
 * objects, so the test that stores them also removes them. The remaining tests fix the stored
 * names of rights and roles, and the way a user is copied and locked.
 */
#include "core/utils/permission_checker.h"
#include "core/security/permission.h"
#include "core/security/user.h"
#include "core/security/user_role.h"

#include <gtest/gtest.h>

#include <set>

namespace orvanta {

// Makes failure messages show a right by name instead of by number. GoogleTest finds it by
// argument-dependent lookup, which does not search the unnamed namespace, so it has to stay
// outside that namespace.
void PrintTo(Permission p, std::ostream* os) { *os << permissionName(p).toStdString(); }

namespace {

using P = Permission;

// Puts one question per right to hasPermission() and collects those answered with yes. A whole
// role can then be compared at once, so a right too many shows up as well as one missing.
std::set<Permission> heldBy(UserRole role, const PermissionChecker::Overrides& overrides = {}) {
  std::set<Permission> held;
  for (Permission p : allPermissions()) {
    if (PermissionChecker().hasPermission(role, p, overrides)) held.insert(p);
  }
  return held;
}

std::set<Permission> everyRight() { return {allPermissions().begin(), allPermissions().end()}; }

TEST(Permission, SixtySixRightsStoredByTheirNames) {
  ASSERT_EQ(kPermissionCount, 66);
  EXPECT_EQ(permissionName(allPermissions().front()), "viewSessions");
  EXPECT_EQ(permissionName(P::generateEmployeeReport), "generateEmployeeReport");
  // The positions are fixed as well as the names: inserting or moving a right earlier in the list
  // shifts these numbers.
  EXPECT_EQ(static_cast<int>(P::viewUsers), 31);
  EXPECT_EQ(static_cast<int>(P::viewCustomers), 49);
  EXPECT_EQ(permissionName(allPermissions().back()), "paySuppliers");
  EXPECT_EQ(permissionLabel(P::voidTabItem), "إلغاء بند من حساب جلسة");
  for (Permission p : allPermissions()) EXPECT_EQ(permissionFromName(permissionName(p)), p);
  // Names must match exactly: another letter case, a trailing space or an empty text gives no
  // right at all.
  for (const char* unknown : {"ViewSessions", "viewSessions ", "", "manageEverything"}) {
    EXPECT_EQ(permissionFromName(QString::fromLatin1(unknown)), std::nullopt) << unknown;
  }
}

TEST(Permission, StoredOverridesWithUnknownNamesAreSkipped) {
  // Unknown names are dropped without an error and the rest is kept. "VIEWPOS" differs in case, so
  // it is unknown too and does not overturn the withdrawal of viewPos just before it.
  const PermissionGrants grants = overridesFromStorage(
      {{true, "processRefund"}, {false, "retiredRight"}, {false, "viewPos"}, {true, "VIEWPOS"}});
  EXPECT_EQ(grants, (PermissionGrants{{P::processRefund, true}, {P::viewPos, false}}));
}

TEST(UserRoleText, StoredRolesReadCaseInsensitively) {
  struct Case {
    const char* stored;
    UserRole role;
  };
  // Several stored role names other than "employee" also read as employee, so what is written back
  // by userRoleName() can differ from what was read.
  for (const Case& c : {Case{"admin", UserRole::admin}, Case{"ADMIN", UserRole::admin},
                        Case{"employee", UserRole::employee}, Case{"Manager", UserRole::employee},
                        Case{"cashier", UserRole::employee}, Case{"cafeteriaWorker", UserRole::employee},
                        Case{"VIEWER", UserRole::employee}}) {
    EXPECT_EQ(userRoleFromString(QString::fromLatin1(c.stored)), c.role) << c.stored;
  }
  EXPECT_EQ(userRoleName(UserRole::admin), "admin");
  EXPECT_EQ(userRoleName(UserRole::employee), "employee");
  // Ignoring case is the only leniency tested here: a leading space or an underscore in the name
  // is refused, and the message repeats the text as it was given.
  for (const char* bad : {"owner", "", " admin", "cafeteria_worker"}) {
    try {
      (void)userRoleFromString(QString::fromLatin1(bad));
      ADD_FAILURE() << "accepted " << bad;
    } catch (const DataMappingError& e) {
      EXPECT_EQ(std::string(e.what()), std::string("Invalid user role: ") + bad);
    }
  }
}

TEST(PermissionChecker, RoleTableGivesAdminEverythingAndEmployeeTwentyNine) {
  EXPECT_EQ(heldBy(UserRole::admin), everyRight());
  const std::set<Permission> employee = {
      P::viewSessions,         P::createSession,         P::updateSession,       P::endSession,
      P::viewPos,              P::createSale,            P::updateSale,          P::applyDiscount,
      P::viewInventory,        P::createProduct,         P::updateProduct,       P::adjustStock,
      P::viewStockMovements,   P::performStockCount,     P::viewPurchasing,      P::receivePurchaseGoods,
      P::viewCashRegister,     P::openCashRegister,      P::closeCashRegister,   P::addExpense,
      P::viewCashMovements,    P::viewReports,           P::generateSessionsReport, P::generateSalesReport,
      P::generateCashRegisterReport, P::generateInventoryReport, P::viewCustomers, P::editCustomers,
      P::collectCustomerDebt};
  // A set swallows duplicates, so this count shows that the list above names 29 different rights.
  ASSERT_EQ(employee.size(), 29U);
  EXPECT_EQ(heldBy(UserRole::employee), employee);
}

TEST(PermissionChecker, OverridesAddAndWithdrawSingleRights) {
  struct Case {
    const char* name;
    UserRole role;
    PermissionGrants grants;
    Permission asked;
    bool held;
  };
  // An override decides for its own right and leaves the others to the role. Repeating what the
  // role already says is harmless in either direction.
  const Case cases[] = {
      {"employee without overrides sells", UserRole::employee, {}, P::viewPos, true},
      {"employee without overrides cannot list users", UserRole::employee, {}, P::viewUsers, false},
      {"granted right is added", UserRole::employee, {{P::processRefund, true}}, P::processRefund, true},
      {"withdrawn right is removed", UserRole::admin, {{P::viewUsers, false}}, P::viewUsers, false},
      {"other rights stay", UserRole::admin, {{P::viewUsers, false}}, P::createUser, true},
      {"granting a held right changes nothing", UserRole::employee, {{P::viewPos, true}}, P::viewPos, true},
      {"withdrawing a missing right changes nothing", UserRole::employee, {{P::viewUsers, false}}, P::viewUsers, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PermissionChecker().hasPermission(c.role, c.asked, {.grants = c.grants}), c.held) << c.name;
  }
  // One of the 66 rights is withdrawn, which leaves 65.
  EXPECT_EQ(heldBy(UserRole::admin, {.grants = PermissionGrants{{P::viewUsers, false}}}).size(), 65U);
}

TEST(PermissionChecker, RememberedOverridesApplyOnlyWhenNoneAreGiven) {
  const QString id = QStringLiteral("11111111-1111-4111-8111-111111111111");
  PermissionGrants grants{{P::processRefund, true}, {P::viewPos, false}};
  PermissionChecker::rememberGrants(id, grants);
  // deleteSale is not an employee right, so the refusal below shows that the change to this map
  // never reached the memory.
  grants[P::deleteSale] = true;  // the remembered copy does not follow
  grants[P::viewPos] = true;

  const PermissionChecker checker;
  // With just a user id given, grants stays unset, and that is what sends the checker to the
  // remembered overrides.
  EXPECT_TRUE(checker.hasPermission(UserRole::employee, P::processRefund, {.userId = id}));
  EXPECT_FALSE(checker.hasPermission(UserRole::employee, P::viewPos, {.userId = id}));
  EXPECT_FALSE(checker.hasPermission(UserRole::employee, P::deleteSale, {.userId = id}));
  // Given overrides, even empty ones, win over the memory.
  EXPECT_FALSE(checker.hasPermission(UserRole::employee, P::processRefund, {.grants = PermissionGrants{}, .userId = id}));
  // The empty map hides the remembered withdrawal of viewPos, so the employee role's own right
  // applies.
  EXPECT_TRUE(checker.hasPermission(UserRole::employee, P::viewPos, {.grants = PermissionGrants{}, .userId = id}));
  // Another user's memory is not consulted.
  EXPECT_FALSE(checker.hasPermission(UserRole::employee, P::processRefund, {.userId = QStringLiteral("someone-else")}));

  // Remembering again replaces the whole set instead of merging: processRefund is gone although
  // the new set does not mention it.
  PermissionChecker::rememberGrants(id, {{P::viewUsers, true}});
  EXPECT_FALSE(checker.hasPermission(UserRole::employee, P::processRefund, {.userId = id}));
  EXPECT_TRUE(checker.hasPermission(UserRole::employee, P::viewUsers, {.userId = id}));

  PermissionChecker::forgetGrants(id);
  PermissionChecker::forgetGrants(id);  // nothing stored: nothing happens
  // After forgetting, the role alone decides: viewUsers is lost and viewPos is back.
  EXPECT_FALSE(checker.hasPermission(UserRole::employee, P::viewUsers, {.userId = id}));
  EXPECT_TRUE(checker.hasPermission(UserRole::employee, P::viewPos, {.userId = id}));
}

TEST(UserValue, CopyWithChangesOnlyTheGivenFields) {
  User user;
  user.id = QStringLiteral("u");
  user.username = QStringLiteral("mona");
  user.failedLoginAttempts = 2;
  user.lockedUntil = DateTime::local(2030, 1, 1, 12);

  EXPECT_EQ(user.copyWith({}), user);
  const User counted = user.copyWith({.failedLoginAttempts = 3});
  EXPECT_EQ(counted.failedLoginAttempts, 3);
  EXPECT_EQ(counted.lockedUntil, user.lockedUntil);
  // lockedUntil needs two levels of absence. Leaving it out keeps the old value, while passing an
  // empty optional clears it.
  const User cleared = user.copyWith({.lockedUntil = std::optional<DateTime>()});
  EXPECT_EQ(cleared.lockedUntil, std::nullopt);
  EXPECT_EQ(cleared.failedLoginAttempts, 2);
  EXPECT_EQ(cleared.username, "mona");

  // The lock ends at the moment lockedUntil itself: at 11:59 the user is still locked, at 12:00 no
  // longer.
  EXPECT_TRUE(user.isLockedAt(DateTime::local(2030, 1, 1, 11, 59)));
  EXPECT_FALSE(user.isLockedAt(DateTime::local(2030, 1, 1, 12)));
  EXPECT_FALSE(cleared.isLocked());
}

}  // namespace
}  // namespace orvanta
