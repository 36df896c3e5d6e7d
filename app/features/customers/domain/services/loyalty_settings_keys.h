#pragma once

#include <QString>

namespace orvanta::loyalty_keys {

// The settings-table rows of the loyalty rules; stored texts, never to change.
inline const QString enabled = QStringLiteral("loyalty_enabled");                        // "bool"
inline const QString pointsPerUnit = QStringLiteral("loyalty_points_per_unit");          // "int"
inline const QString unitPiastres = QStringLiteral("loyalty_unit_piastres");             // "int"
inline const QString pointValuePiastres = QStringLiteral("loyalty_point_value_piastres");  // "int"

}  // namespace orvanta::loyalty_keys
