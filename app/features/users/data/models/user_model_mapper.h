#pragma once

#include "core/database/tables/users_table.h"
#include "core/security/user.h"

namespace orvanta {

// A stored account as the domain value; the role text read by userRoleFromString, so a row with
// an unknown role throws DataMappingError instead of granting anything.
[[nodiscard]] User toEntity(const UserModel& row);

}  // namespace orvanta
