#pragma once

#include "core/utils/date_time.h"
#include "features/reports/domain/entities/report.h"

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace orvanta {

class Clock;

// The texts both exporters print, and where their files go. Digits are ASCII; amounts are
// pounds with two decimals and " ج.م".
namespace report_export {

// "غير متاح — تكلفة تاريخية غير موثقة": an amount that cannot be known.
[[nodiscard]] QString unknownAmountText();
// "- 12.50 ج.م" for -1250, "0.00 ج.م" for 0; none gives the unknown text.
[[nodiscard]] QString moneyText(std::optional<int64_t> piastres);
// A cost or loss: above zero "- " and its amount; zero or below its negation, without sign.
[[nodiscard]] QString deductionText(std::optional<int64_t> piastres);
// "2 ساعة و 5 دقيقة" for 125 minutes (seconds dropped).
[[nodiscard]] QString durationText(std::chrono::milliseconds duration);
[[nodiscard]] QString countText(int64_t count);
// "yyyy-MM-dd" and "yyyy-MM-dd HH:mm" in local time.
[[nodiscard]] QString dateText(const DateTime& value);
[[nodiscard]] QString dateTimeText(const DateTime& value);
// "الفترة: " start " - " end, and "تم التوليد في: " generatedAt.
[[nodiscard]] QString periodLine(const Report& report);
[[nodiscard]] QString footerLine(const Report& report);
// The kind's title word: "الجلسات", "المبيعات", "الأرباح والخسائر", "الصندوق", "المخزون",
// "أداء الموظفين", "المحاسبة".
[[nodiscard]] QString titleWord(ReportType type);
// The folder exports go to: `documents` (passed through windowsEditionDirectory) + "/reports",
// created with its parents. Throws std::runtime_error, saying which folder and why, when it
// cannot be made.
[[nodiscard]] QString reportsFolder(const QString& documents);
// folder/report_<kind>_<yyyyMMdd_HHmmss_zzz>_<uuid v4>.<extension>, the stamp in local time.
[[nodiscard]] QString reportFilePath(const QString& folder, ReportType type, const DateTime& now,
                                     const QString& extension);
// Writes `bytes` as a new file at `path`: under a hidden temporary name, flushed, then moved into
// place without replacing anything, so a failed write leaves no file under a report's name.
// Answers the path written. Throws std::runtime_error whose Arabic text names the folder and the
// reason (no right to write there, a full disk), followed by the system's own words.
QString writeReportFile(const QString& path, const QByteArray& bytes);

// One export of `report` as `format` ("PDF", "Excel"): `prepare()` runs on the calling thread and
// answers what lays the report out and makes the file's bytes, which runs on a worker thread with
// the report shared, not copied (a 10,000-row report takes a while to copy and to lay out, and the
// caller is the user-interface thread); the bytes go to a new name in the reports folder of the
// documents folder (writeReportFile), stamped with the clock's time at the call (the system's when
// there is none). `documentsFolder` is asked at each export; empty, the user's documents folder is
// taken. Logs "Starting <format> export for report <id>", then "<format> export completed:
// <path>", or "Error exporting <format>" with the error (a data map its kind cannot read, a failed
// write), which then fails the answered future: the future rethrows that same error, not a
// wrapper of it, so its text reaches the user.
using ReportEncoder = std::function<QByteArray(const Report&)>;
[[nodiscard]] QFuture<QString> exportReportFile(std::shared_ptr<const Report> report, const QString& format,
                                                const QString& extension,
                                                const std::function<QString()>& documentsFolder,
                                                const std::shared_ptr<const Clock>& clock,
                                                const std::function<ReportEncoder()>& prepare);

// The user's documents folder.
[[nodiscard]] QString documentsFolder();

}  // namespace report_export

}  // namespace orvanta
