#include "features/dashboard/presentation/dashboard_permissions.h"

#include "core/navigation/app_route.h"

namespace orvanta {

bool canViewDashboardFinancials(const std::optional<User>& user) {
  // The dashboard is a page of the lounge edition only.
  return user.has_value() && AppRoute::canAccess(AppRoutes::reports, user->role, user->id, AppEdition::lounge);
}

}  // namespace orvanta
