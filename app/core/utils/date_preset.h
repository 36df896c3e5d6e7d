#pragma once

#include "core/utils/date_time.h"

#include <optional>

namespace orvanta {

// A period of local time, both ends included.
struct DateRange {
  DateTime start;
  DateTime end;
  friend bool operator==(const DateRange&, const DateRange&) = default;
};

// The period buttons of the history and report screens.
enum class DatePreset { today, thisWeek, thisMonth, last30Days, custom };

// The period a preset stands for at `now`, ending at `now`: from local midnight of today, of the
// most recent Sunday (today when it is Sunday) or of the first of the month, or from 30 days
// before; none for `custom`.
[[nodiscard]] std::optional<DateRange> datePresetRangeAt(DatePreset preset, const DateTime& now);

}  // namespace orvanta
