#include "features/dashboard/presentation/dashboard_permissions.h"

#include "core/navigation/app_route.h"

namespace orvanta {

bool canViewDashboardFinancials(const std::optional<User>& user) {
  return user.has_value() && AppRoute::canAccess(AppRoutes::reports, user->role, user->id);
}

}  // namespace orvanta
