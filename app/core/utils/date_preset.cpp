/*
 * Turns a period preset into a concrete local time range, and into its Arabic label or its fixed
 * text form. The range is worked out from the `now` passed in, so the same input gives the same
 * range within one time zone.
 */
#include "core/utils/date_preset.h"

#include <QDateTime>

namespace orvanta {

namespace {

DateTime localMidnight(const QDate& day) { return DateTime::fromQDateTime(QDateTime(day, QTime(0, 0))).toLocal(); }

}  // namespace

// The day is taken after converting to local time, since the UTC date may differ: 22:30 UTC in a
// zone at +03:00 is already 01:30 of the next day.
std::optional<DateRange> datePresetRangeAt(DatePreset preset, const DateTime& now) {
  const DateTime end = now.toLocal();
  const QDate today = end.toQDateTime().toLocalTime().date();
  switch (preset) {
    case DatePreset::today:
      return DateRange{localMidnight(today), end};
    // The remainder by 7 turns Sunday's 7 into 0, so a Sunday starts its own week; a Wednesday (3)
    // goes back three days and a Saturday (6) six.
    case DatePreset::thisWeek:
      // Qt numbers Monday 1 .. Sunday 7.
      return DateRange{localMidnight(today.addDays(-(today.dayOfWeek() % 7))), end};
    case DatePreset::thisMonth:
      return DateRange{localMidnight(QDate(today.year(), today.month(), 1)), end};
    case DatePreset::last30Days:
      // Counts seconds; addDays(-30) would keep the wall-clock hour instead and give another start
      // across a clock change.
      return DateRange{end.addSeconds(-30 * 86400), end};
    case DatePreset::custom:
      return std::nullopt;
  }
  // Reached only by a value outside the enum.
  return std::nullopt;
}

QString datePresetLabel(DatePreset preset) {
  switch (preset) {
    case DatePreset::today:
      return QStringLiteral("اليوم");
    case DatePreset::thisWeek:
      return QStringLiteral("هذا الأسبوع");
    case DatePreset::thisMonth:
      return QStringLiteral("هذا الشهر");
    case DatePreset::last30Days:
      return QStringLiteral("آخر ٣٠ يوم");
    case DatePreset::custom:
      return QStringLiteral("فترة مخصصة");
  }
  return {};
}

QString datePresetText(DatePreset preset) {
  switch (preset) {
    case DatePreset::today:
      return QStringLiteral("DatePreset.today");
    case DatePreset::thisWeek:
      return QStringLiteral("DatePreset.thisWeek");
    case DatePreset::thisMonth:
      return QStringLiteral("DatePreset.thisMonth");
    case DatePreset::last30Days:
      return QStringLiteral("DatePreset.last30Days");
    case DatePreset::custom:
      return QStringLiteral("DatePreset.custom");
  }
  return {};
}

}  // namespace orvanta
