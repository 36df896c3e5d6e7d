#pragma once

#include "core/security/user_role.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// One entry of the shells' navigation: a route with its Arabic label and icon.
struct AppNavigationDestination {
  QString route;
  QString label;
  QString icon;  // Material icon name ("point_of_sale"); the shells map it to a drawn icon
  int priority = -1;
  bool primary = false;

  friend bool operator==(const AppNavigationDestination&, const AppNavigationDestination&) = default;
};

// The navigation lists the shells lay out: only the routes the user may open (AppRoute), split
// into the primary destinations and the rest behind "more". A refused route disappears from
// every list. No side effects.
class AppNavigation {
 public:
  // One destination from the label and icon tables; without a priority, the route's index in
  // the lounge navigation routes (-1 when absent).
  [[nodiscard]] static AppNavigationDestination fromRoute(const QString& route, std::optional<int> priority = {});

  [[nodiscard]] static std::vector<AppNavigationDestination> visibleFor(UserRole role, const QString& userId);
  // At most four primary destinations.
  [[nodiscard]] static std::vector<AppNavigationDestination> mobilePrimaryFor(UserRole role, const QString& userId);
  [[nodiscard]] static std::vector<AppNavigationDestination> mobileMoreFor(UserRole role, const QString& userId);

  [[nodiscard]] static const std::vector<AppNavigationDestination>& retailDestinations();
  [[nodiscard]] static std::vector<AppNavigationDestination> retailFor(UserRole role, const QString& userId);
  // In the retail primary order: "/pos", "/inventory", "/purchasing", "/customers", "/reports".
  [[nodiscard]] static std::vector<AppNavigationDestination> retailPrimaryFor(UserRole role, const QString& userId);
  [[nodiscard]] static std::vector<AppNavigationDestination> retailMoreFor(UserRole role, const QString& userId);
};

}  // namespace orvanta
