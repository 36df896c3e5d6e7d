#pragma once

#include "core/utils/date_time.h"

#include <QString>

namespace orvanta {

enum class ReportCadence { daily, weekly, monthly };

// "ReportCadence.daily".
[[nodiscard]] QString reportCadenceText(ReportCadence cadence);

// When a schedule is next due.
class ReportScheduleService {
 public:
  // The first local hour:minute (seconds zero) strictly after `now`: today or, once passed,
  // exactly 24 hours later (daily); the coming Saturday, or a week later (weekly); the 1st of
  // this month, else of the next (monthly).
  [[nodiscard]] DateTime nextRun(ReportCadence cadence, const DateTime& now, int hour = 23, int minute = 0) const;
};

}  // namespace orvanta
