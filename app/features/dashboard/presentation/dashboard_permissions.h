#pragma once

#include "core/security/user.h"

#include <optional>

namespace orvanta {

// Whether the dashboard may show money figures (today's revenue and the incomplete-profit
// notice) to `user`: a user is signed in and may open the reports route. Nobody signed in sees
// none.
[[nodiscard]] bool canViewDashboardFinancials(const std::optional<User>& user);

}  // namespace orvanta
