/*
 * Decides which routes a user may open and which one is opened first. canAccess is the core: it
 * asks in turn whether the edition hides the route, whether the role is listed for it and whether
 * the permission tied to it is granted. The menu list and, except for a lounge admin, the landing
 * choice run their candidates through it; isAccessible adds a pass for routes without a rule. The
 * rules live in static tables that are built on first use and not changed afterwards.
 */
#include "core/navigation/app_route.h"

#include "core/utils/permission_checker.h"

#include <map>
#include <vector>

namespace orvanta {

namespace {

// A route without a row is refused by canAccess but let through by isAccessible, so a new
// protected route must be entered here.
const std::map<QString, std::vector<UserRole>>& routeRoles() {
  using namespace AppRoutes;
  static const std::vector<UserRole> both = {UserRole::admin, UserRole::employee};
  static const std::vector<UserRole> admin = {UserRole::admin};
  static const std::map<QString, std::vector<UserRole>> table = {
      {dashboard, both},      {sessions, both},       {pos, both},
      {returns, both},        {cashRegister, both},   {cafeteria, both},
      {inventory, both},      {AppRoutes::reports, admin}, {monitoring, admin},
      {reservations, both},   {tournaments, both},    {customers, both},
      {salesHistory, both},   {AppRoutes::users, admin}, {settings, admin},
      {resourceManagement, admin}, {pricingPlans, admin}, {setupWizard, admin},
      {dataImport, admin},    {purchasing, both},     {purchasingSupplier, both},
      {purchasingInvoice, both}, {purchasingInvoiceNew, both},
  };
  return table;
}

// Routes named in routeRoles but not here, such as dashboard, reports and settings, need the role
// alone.
const std::map<QString, Permission>& routePermissions() {
  using namespace AppRoutes;
  static const std::map<QString, Permission> table = {
      {sessions, Permission::viewSessions},
      {pos, Permission::viewPos},
      {cafeteria, Permission::createSale},
      {reservations, Permission::viewSessions},
      {returns, Permission::viewPos},
      {cashRegister, Permission::viewCashRegister},
      {inventory, Permission::viewInventory},
      {tournaments, Permission::viewSessions},
      {customers, Permission::viewCustomers},
      {salesHistory, Permission::viewSalesHistory},
      {monitoring, Permission::viewAuditLog},
      {purchasing, Permission::viewPurchasing},
      {purchasingSupplier, Permission::viewPurchasing},
      {purchasingInvoice, Permission::viewPurchasing},
      {purchasingInvoiceNew, Permission::managePurchaseInvoices},
  };
  return table;
}

bool hiddenFor(AppEdition edition, const QString& route) {
  return edition == AppEdition::retail && AppRoute::hiddenInRetail().contains(route);
}

const QStringList& retailLandingCandidates() { return AppRoute::retailNavigationRoutes(); }

const QStringList& loungeLandingCandidates() {
  using namespace AppRoutes;
  // The four preferred routes come first and the rest of the lounge list follows. removeDuplicates
  // keeps the first of each, so 4 + 15 entries less dashboard and the 4 repeats leave 14. Both
  // roles pass canAccess for dashboard, so if it stayed it would catch an employee ahead of routes
  // such as returns.
  static const QStringList candidates = [] {
    QStringList list = {sessions, pos, cafeteria, reservations};
    list += AppRoute::loungeNavigationRoutes();
    list.removeAll(dashboard);
    list.removeDuplicates();
    return list;
  }();
  return candidates;
}

}  // namespace

// The edition is tested before the role, so in retail these routes are refused to an admin as
// well.
const QStringList& AppRoute::hiddenInRetail() {
  using namespace AppRoutes;
  static const QStringList routes = {dashboard,   sessions,           cafeteria,    monitoring,  reservations,
                                     tournaments, resourceManagement, pricingPlans, setupWizard, dataImport};
  return routes;
}

const QStringList& AppRoute::loungeNavigationRoutes() {
  using namespace AppRoutes;
  static const QStringList routes = {dashboard,    sessions,     pos,          returns,   cashRegister,
                                     cafeteria,    inventory,    AppRoutes::reports, monitoring, reservations,
                                     tournaments,  customers,    salesHistory, AppRoutes::users, settings};
  return routes;
}

const QStringList& AppRoute::retailNavigationRoutes() {
  using namespace AppRoutes;
  static const QStringList routes = {pos,       returns,      salesHistory,       inventory,        purchasing,
                                     customers, cashRegister, AppRoutes::reports, AppRoutes::users, settings};
  return routes;
}

// An employee fails at users because its role list holds only admin; an admin asking for
// monitoring passes the role test and still needs viewAuditLog.
bool AppRoute::canAccess(const QString& route, UserRole role, const QString& userId, AppEdition edition) {
  if (hiddenFor(edition, route)) return false;
  const auto roles = routeRoles().find(route);
  if (roles == routeRoles().end()) return false;
  if (std::find(roles->second.begin(), roles->second.end(), role) == roles->second.end()) return false;
  const auto permission = routePermissions().find(route);
  if (permission == routePermissions().end()) return true;
  return PermissionChecker().hasPermission(role, permission->second, {.userId = userId});
}

bool AppRoute::isAccessible(const QString& route, UserRole role, const QString& userId, AppEdition edition) {
  if (hiddenFor(edition, route)) return false;
  if (routeRoles().count(route) == 0) return true;
  return canAccess(route, role, userId, edition);
}

QStringList AppRoute::visibleRoutes(UserRole role, const QString& userId) {
  QStringList visible;
  for (const QString& route : loungeNavigationRoutes()) {
    // Fixed to the lounge edition; the retail menu filters retailNavigationRoutes() through
    // canAccess instead.
    if (canAccess(route, role, userId, AppEdition::lounge)) visible << route;
  }
  return visible;
}

QString landingRouteFor(const User& user, AppEdition edition, bool setupWizardPending) {
  using namespace AppRoutes;
  // Retail treats admin and employee alike and ignores setupWizardPending, since setupWizard is
  // hidden there. The first allowed route wins, beginning with pos.
  if (edition == AppEdition::retail) {
    for (const QString& candidate : retailLandingCandidates()) {
      if (AppRoute::canAccess(candidate, user.role, user.id, AppEdition::retail)) return candidate;
    }
    return noAccess;
  }
  // Skips canAccess because both routes list admin and have no permission row; if those tables
  // change, this shortcut must be changed with them.
  if (user.role == UserRole::admin) return setupWizardPending ? setupWizard : dashboard;
  for (const QString& candidate : loungeLandingCandidates()) {
    if (AppRoute::canAccess(candidate, user.role, user.id, edition)) return candidate;
  }
  return noAccess;
}

}  // namespace orvanta
