#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// The roles of an account; users.role stores the role's name.
enum class UserRole { admin, employee };

[[nodiscard]] QString userRoleName(UserRole role);

// Reads a stored role text, letter case ignored: "admin" is admin; "employee" and the retired
// "manager", "cashier", "cafeteriaworker" and "viewer" are employee. Any other text throws
// DataMappingError "Invalid user role: <text>", so a damaged row grants nothing.
[[nodiscard]] UserRole userRoleFromString(QStringView text);

}  // namespace orvanta
