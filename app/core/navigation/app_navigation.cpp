/*
 * Builds the menu entries of the lounge and retail shells for one user. A route name becomes an
 * entry through fixed label and icon tables, the lists are filtered through AppRoute, and the
 * allowed entries are then split into primary ones and the remainder. The lounge picks its primary
 * entries by the flag set in fromRoute, the retail side by its own ordered list of routes. The
 * tables are built once on first use and then only read.
 */
#include "core/navigation/app_navigation.h"

#include "core/navigation/app_route.h"

#include <algorithm>
#include <map>

namespace orvanta {

namespace {

// A route missing here still gets an entry: fromRoute shows the route text itself as the label,
// and a route missing from icons() gets a neutral circle. A new navigation route needs a row in
// both tables.
const std::map<QString, QString>& labels() {
  using namespace AppRoutes;
  static const std::map<QString, QString> table = {
      {dashboard, QStringLiteral("لوحة التحكم")},
      {sessions, QStringLiteral("الجلسات")},
      {pos, QStringLiteral("نقطة البيع")},
      {returns, QStringLiteral("المرتجعات")},
      {cashRegister, QStringLiteral("الصندوق")},
      {cafeteria, QStringLiteral("الكافتيريا")},
      {inventory, QStringLiteral("المخزون")},
      {AppRoutes::reports, QStringLiteral("التقارير")},
      {monitoring, QStringLiteral("سجل النشاط والمراجعة")},
      {reservations, QStringLiteral("الحجوزات")},
      {tournaments, QStringLiteral("البطولات")},
      {customers, QStringLiteral("العملاء")},
      {salesHistory, QStringLiteral("سجل المبيعات")},
      {AppRoutes::users, QStringLiteral("المستخدمين")},
      {settings, QStringLiteral("الإعدادات")},
      {purchasing, QStringLiteral("الموردون والمشتريات")},
  };
  return table;
}

const std::map<QString, QString>& icons() {
  using namespace AppRoutes;
  static const std::map<QString, QString> table = {
      {dashboard, QStringLiteral("space_dashboard")},
      {sessions, QStringLiteral("sports_esports")},
      {pos, QStringLiteral("point_of_sale")},
      {returns, QStringLiteral("assignment_return")},
      {cashRegister, QStringLiteral("account_balance_wallet")},
      {cafeteria, QStringLiteral("local_cafe")},
      {inventory, QStringLiteral("inventory_2")},
      {AppRoutes::reports, QStringLiteral("insert_chart")},
      {monitoring, QStringLiteral("monitor_heart")},
      {reservations, QStringLiteral("event")},
      {tournaments, QStringLiteral("emoji_events")},
      {customers, QStringLiteral("people_alt")},
      {salesHistory, QStringLiteral("receipt_long")},
      {AppRoutes::users, QStringLiteral("group")},
      {settings, QStringLiteral("settings")},
      {purchasing, QStringLiteral("local_shipping")},
  };
  return table;
}

const QStringList& primaryRoutes() {
  using namespace AppRoutes;
  static const QStringList routes = {dashboard, sessions, pos, reservations};
  return routes;
}

const QStringList& retailPrimaryRoutes() {
  using namespace AppRoutes;
  static const QStringList routes = {pos, inventory, purchasing, customers, AppRoutes::reports};
  return routes;
}

QString lookup(const std::map<QString, QString>& table, const QString& route, const QString& fallback) {
  const auto found = table.find(route);
  return found == table.end() ? fallback : found->second;
}

using Destinations = std::vector<AppNavigationDestination>;

// Entries are matched by route alone, so differing labels or priorities do not matter; the order
// of the first list is kept.
Destinations without(const Destinations& all, const Destinations& taken) {
  Destinations rest;
  std::copy_if(all.begin(), all.end(), std::back_inserter(rest), [&](const AppNavigationDestination& d) {
    return std::none_of(taken.begin(), taken.end(), [&](const auto& t) { return t.route == d.route; });
  });
  return rest;
}

}  // namespace

AppNavigationDestination AppNavigation::fromRoute(const QString& route, std::optional<int> priority) {
  AppNavigationDestination destination;
  destination.route = route;
  destination.label = lookup(labels(), route, route);
  destination.icon = lookup(icons(), route, QStringLiteral("circle_outlined"));
  // The position in the lounge list: dashboard gives 0 and pos gives 2. purchasing is not in that
  // list and gets -1, which would sort it first.
  destination.priority = priority.value_or(static_cast<int>(AppRoute::loungeNavigationRoutes().indexOf(route)));
  destination.primary = primaryRoutes().contains(route);
  return destination;
}

Destinations AppNavigation::visibleFor(UserRole role, const QString& userId) {
  Destinations destinations;
  for (const QString& route : AppRoute::visibleRoutes(role, userId)) destinations.push_back(fromRoute(route));
  std::stable_sort(destinations.begin(), destinations.end(),
                   [](const auto& a, const auto& b) { return a.priority < b.priority; });
  return destinations;
}

Destinations AppNavigation::mobilePrimaryFor(UserRole role, const QString& userId) {
  Destinations primary;
  for (const auto& destination : visibleFor(role, userId)) {
    // primaryRoutes() names four routes, so the limit bites only if that list grows. A refused
    // primary route is not replaced by another, so the user may get fewer than four.
    if (destination.primary && primary.size() < 4) primary.push_back(destination);
  }
  return primary;
}

Destinations AppNavigation::mobileMoreFor(UserRole role, const QString& userId) {
  return without(visibleFor(role, userId), mobilePrimaryFor(role, userId));
}

const Destinations& AppNavigation::retailDestinations() {
  // Shared by all users; retailFor copies entries from it. Priorities count along the retail list,
  // so pos gets 0, returns 1 and purchasing 4 instead of the -1 of the lounge index.
  static const Destinations destinations = [] {
    Destinations list;
    int priority = 0;
    for (const QString& route : AppRoute::retailNavigationRoutes()) list.push_back(fromRoute(route, priority++));
    return list;
  }();
  return destinations;
}

Destinations AppNavigation::retailFor(UserRole role, const QString& userId) {
  Destinations allowed;
  for (const auto& destination : retailDestinations()) {
    if (AppRoute::canAccess(destination.route, role, userId, AppEdition::retail)) allowed.push_back(destination);
  }
  return allowed;
}

Destinations AppNavigation::retailPrimaryFor(UserRole role, const QString& userId) {
  const Destinations allowed = retailFor(role, userId);
  Destinations primary;
  // The outer loop walks the primary list, so its order decides the result. An employee is refused
  // reports by role and gets at most pos, inventory, purchasing and customers.
  for (const QString& route : retailPrimaryRoutes()) {
    const auto found = std::find_if(allowed.begin(), allowed.end(), [&](const auto& d) { return d.route == route; });
    if (found != allowed.end()) primary.push_back(*found);
  }
  return primary;
}

// With all ten retail routes allowed, five are primary and returns, salesHistory, cashRegister,
// users and settings remain here.
Destinations AppNavigation::retailMoreFor(UserRole role, const QString& userId) {
  return without(retailFor(role, userId), retailPrimaryFor(role, userId));
}

}  // namespace orvanta
