#pragma once

#include "core/utils/date_time.h"
#include "core/utils/money.h"

#include <QString>

#include <chrono>

namespace orvanta {

// Display texts with Arabic-Indic digits. Nothing here reads input back: typed amounts go
// through Money::parse, and amounts written back into inputs through Money::format.

// The currency shown after every amount, separated by one space.
inline constexpr const char16_t* kCurrencySuffix = u"ج.م";

// "-" when negative, the pounds grouped by "٬", "٫", two digits: 123456789 -> "١٬٢٣٤٬٥٦٧٫٨٩".
[[nodiscard]] QString formatMoney(Money value);
// formatMoney, a space and "ج.م".
[[nodiscard]] QString formatMoneyWithCurrency(Money value);
// formatMoneyWithCurrency of an amount in piastres.
[[nodiscard]] QString formatPiastresWithCurrency(int64_t piastres);
// An amount that moves in or out or is taken off a total, as the screens that sign it write it:
// the sign ('+' or '-'), one space, then the magnitude with "ج.م" ("- ٧٫٥٠ ج.م").
[[nodiscard]] QString formatSignedPiastresWithCurrency(QChar sign, int64_t piastres);
// The magnitude in fixed notation (the platform's rounding), grouped, "٫" before the decimals;
// "-" only when negative and some shown digit is not zero.
[[nodiscard]] QString formatNumber(double value, int fractionDigits = 0);
[[nodiscard]] QString formatPercent(double value, int fractionDigits = 0);
// The value's own calendar fields (local or UTC as it is held).
//
// A figure of Arabic-Indic digits reads left to right on its own only while "/" and ":" join its
// digit groups. A space or a hyphen between two groups is read, in a right-to-left line and even
// inside a left-to-right isolate, as a right-to-left gap, which puts the groups in reverse order
// ("٠٥:٢٠ ١٨-١٢-٢٠٢٦" for 2026-12-18 05:20). The forms below that carry one hold it between two
// left-to-right marks (U+200E), so they read in their written order in a line of either direction.
[[nodiscard]] QString formatDate(const DateTime& value);                            // yyyy/MM/dd
// HH:mm, or hh:mm, a space and "ص" or "م", which is drawn left of the time in either direction.
[[nodiscard]] QString formatTime(const DateTime& value, bool twelveHour = false);
// formatDate, a space, formatTime. On the 24-hour clock one left-to-right figure, the date at the
// left; in twelve-hour form Arabic text, read from the right: the date, the time, the suffix.
[[nodiscard]] QString formatDateTime(const DateTime& value, bool twelveHour = false);
[[nodiscard]] QString formatMonthYear(const DateTime& value);
// The local "yyyy-MM-dd HH:mm" of `value` in Arabic-Indic digits, isolated left to right for an
// Arabic line (the returns screen's sale date, a settlement's history).
[[nodiscard]] QString formatIsoMinute(const DateTime& value);
// `first`, `separator` and `second` as one left-to-right figure: the separator (" ", "-", " – ")
// between left-to-right marks. For figures built from the forms above (a period, a moment).
[[nodiscard]] QString joinFigures(const QString& first, const QString& separator, const QString& second);
// [-]HH:MM:SS with unbounded hours; below a second is dropped.
[[nodiscard]] QString formatDuration(std::chrono::microseconds duration);
// Every ASCII digit replaced by its Arabic-Indic digit; everything else kept.
[[nodiscard]] QString toArabicDigits(const QString& text);

}  // namespace orvanta
