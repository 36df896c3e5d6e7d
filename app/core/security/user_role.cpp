/*
 * Converts roles to their stored names and stored texts back to roles.
 */
#include "core/security/user_role.h"

#include "core/utils/date_time.h"

namespace orvanta {

QString userRoleName(UserRole role) {
  switch (role) {
    case UserRole::admin:
      return QStringLiteral("admin");
    case UserRole::employee:
      return QStringLiteral("employee");
  }
  // Reached only by a value outside the enumerators; it gets the lesser role's name.
  return QStringLiteral("employee");
}

UserRole userRoleFromString(QStringView text) {
  const QString folded = text.toString().toLower();
  if (folded == QLatin1String("admin")) return UserRole::admin;
  // Compared with lowercased text, so entries must be lower case: "Manager" is folded to "manager"
  // and matches.
  for (const char* employee : {"employee", "manager", "cashier", "cafeteriaworker", "viewer"}) {
    if (folded == QLatin1String(employee)) return UserRole::employee;
  }
  throw DataMappingError(("Invalid user role: " + text.toString()).toStdString());
}

}  // namespace orvanta
