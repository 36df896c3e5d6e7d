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
[[nodiscard]] QString formatDate(const DateTime& value);                            // yyyy/MM/dd
[[nodiscard]] QString formatTime(const DateTime& value, bool twelveHour = false);   // HH:mm [ص|م]
[[nodiscard]] QString formatDateTime(const DateTime& value, bool twelveHour = false);
[[nodiscard]] QString formatMonthYear(const DateTime& value);
// The local "yyyy-MM-dd HH:mm" of `value` in Arabic-Indic digits, isolated left to right for an
// Arabic line (the returns screen's sale date, a settlement's history).
[[nodiscard]] QString formatIsoMinute(const DateTime& value);
// [-]HH:MM:SS with unbounded hours; below a second is dropped.
[[nodiscard]] QString formatDuration(std::chrono::microseconds duration);
// Every ASCII digit replaced by its Arabic-Indic digit; everything else kept.
[[nodiscard]] QString toArabicDigits(const QString& text);

}  // namespace orvanta
