/*
 * Answers a permission question by taking the role's fixed list and laying one user's grants and
 * denials over it. The role table is built on first use and then only read, while the remembered
 * overrides change at run time, so each access to them takes the same mutex. A question that names
 * only a user finds overrides after rememberGrants has stored them and until forgetGrants drops
 * them; outside that span the bare role set decides.
 */
#include "core/utils/permission_checker.h"

#include <QHash>

#include <algorithm>
#include <map>
#include <mutex>

namespace orvanta {
namespace {

using P = Permission;

const std::map<UserRole, std::vector<Permission>>& rolePermissions() {
  // A function-local static is built on the first call, and C++ guarantees that one thread builds
  // it while others wait.
  static const std::map<UserRole, std::vector<Permission>> table = {
      {UserRole::admin, std::vector<Permission>(allPermissions().begin(), allPermissions().end())},
      {UserRole::employee,
       {P::viewSessions, P::createSession, P::updateSession, P::endSession, P::viewPos, P::createSale, P::updateSale,
        P::applyDiscount, P::viewInventory, P::createProduct, P::updateProduct, P::adjustStock, P::viewStockMovements,
        P::performStockCount, P::viewPurchasing, P::receivePurchaseGoods, P::viewCashRegister, P::openCashRegister,
        P::closeCashRegister, P::addExpense, P::viewCashMovements, P::viewReports, P::generateSessionsReport,
        P::generateSalesReport, P::generateCashRegisterReport, P::generateInventoryReport, P::viewCustomers,
        P::editCustomers, P::collectCustomerDebt}},
  };
  return table;
}

std::mutex& memoryMutex() {
  static std::mutex m;
  return m;
}

QHash<QString, PermissionGrants>& rememberedGrants() {
  static QHash<QString, PermissionGrants> grants;
  return grants;
}

}  // namespace

bool PermissionChecker::hasPermission(UserRole role, Permission permission, const Overrides& overrides) const {
  const auto set = effective(role, overrides);
  return set && std::find(set->begin(), set->end(), permission) != set->end();
}

void PermissionChecker::rememberGrants(const QString& userId, const PermissionGrants& grants) {
  std::lock_guard lock(memoryMutex());
  rememberedGrants().insert(userId, grants);
}

void PermissionChecker::forgetGrants(const QString& userId) {
  std::lock_guard lock(memoryMutex());
  rememberedGrants().remove(userId);
}

std::optional<std::vector<Permission>> PermissionChecker::effective(UserRole role, const Overrides& overrides) {
  const auto& table = rolePermissions();
  const auto entry = table.find(role);
  // A role without an entry ends here, before the overrides are read, so hasPermission answers
  // false even if an override grants the right.
  if (entry == table.end()) return std::nullopt;

  PermissionGrants chosen;
  if (overrides.grants) {
    chosen = *overrides.grants;
  } else if (overrides.userId) {
    std::lock_guard lock(memoryMutex());
    // value() returns a copy, empty for an unknown user, so the lock is not held while the
    // overrides are applied.
    chosen = rememberedGrants().value(*overrides.userId);
  }
  if (chosen.empty()) return entry->second;

  std::vector<Permission> set = entry->second;
  // Looking first keeps the set free of duplicates: an employee granted applyDiscount again stays
  // at 29 rights, and one denied it drops to 28.
  for (const auto& [permission, granted] : chosen) {
    const auto at = std::find(set.begin(), set.end(), permission);
    if (granted && at == set.end()) set.push_back(permission);
    if (!granted && at != set.end()) set.erase(at);
  }
  return set;
}

}  // namespace orvanta
