#pragma once

#include "core/theme/app_icons.h"

namespace orvanta::ReportIcons {

// Material icons of the reports screen that no other screen uses.
inline constexpr AppIcon analytics{0xef3e};
inline constexpr AppIcon pictureAsPdf{0xe415};
inline constexpr AppIcon tableChart{0xe265};
inline constexpr AppIcon calendarToday{0xe935};

}  // namespace orvanta::ReportIcons
