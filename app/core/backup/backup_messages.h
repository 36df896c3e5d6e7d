#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <chrono>
#include <optional>

namespace orvanta {

// The Arabic texts the backup and restore screens show. Screens never show a BackupProblem's own
// message: they look its code up here.

inline constexpr const char16_t* kBackupProblemFallback = u"حدث خطأ غير متوقع. أعد المحاولة.";

// The screens' text for a problem code; `fallback` when the code is absent or has no entry
// (PERMISSION_DENIED and the media codes among them).
[[nodiscard]] QString backupProblemText(const std::optional<QString>& code,
                                        const QString& fallback = QString::fromUtf16(kBackupProblemFallback));

// "الآن" below a minute (negative ages too), then minutes, hours and days since, each count
// truncated: "منذ دقيقة", "منذ ٥ ساعات", "منذ يومين".
[[nodiscard]] QString backupAgeText(std::chrono::microseconds age);

// The instant in local time: "yyyy/MM/dd - HH:mm", 24-hour clock, Arabic-Indic digits.
[[nodiscard]] QString backupDateText(const DateTime& time);

}  // namespace orvanta
