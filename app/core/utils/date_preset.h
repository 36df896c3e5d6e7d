#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <optional>

namespace orvanta {

// A period of local time, both ends included.
struct DateRange {
  DateTime start;
  DateTime end;
  friend bool operator==(const DateRange&, const DateRange&) = default;
};

// The period buttons of the history and report screens, in their fixed order.
enum class DatePreset { today, thisWeek, thisMonth, last30Days, custom };

inline constexpr DatePreset kDatePresets[] = {DatePreset::today, DatePreset::thisWeek, DatePreset::thisMonth,
                                              DatePreset::last30Days, DatePreset::custom};

// The period a preset stands for at `now`, ending at `now` unchanged: from local midnight of
// today, of the most recent Sunday (today when it is Sunday) or of the first of the month, or
// from exactly 30 × 86,400 seconds before (elapsed time: across a clock change its wall-clock
// hour differs from `now`'s); none for `custom`. Reads no clock.
[[nodiscard]] std::optional<DateRange> datePresetRangeAt(DatePreset preset, const DateTime& now);

// The reports' period selector's label: "اليوم", "هذا الأسبوع", "هذا الشهر", "آخر ٣٠ يوم",
// "فترة مخصصة".
[[nodiscard]] QString datePresetLabel(DatePreset preset);
// "DatePreset.today".
[[nodiscard]] QString datePresetText(DatePreset preset);

}  // namespace orvanta
