#pragma once

#include "core/error/result.h"
#include "core/utils/date_time.h"
#include "features/data_import/domain/entities/import_models.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace orvanta {

// The report of one import run, in two forms: the plain text shown on screen and copied to the
// clipboard, and a CSV file for a spreadsheet. Both list every row that was not stored, without a
// cap. Cell texts come from the imported file: in the text each is put on one line without tabs
// (a pasted line stays one spreadsheet cell that begins with the report's own words), and in the
// CSV file every cell goes through csvField, so one beginning "=", "+", "-" or "@" cannot run as
// a formula.

// Lines joined by LF: the kind, the file, the counts (the pending zero-cost line only when above
// 0, the replay line only for a replay), then the rows as "صف N | status | first three cells ·
// joined | problems".
// `copied` is the text as it is copied and saved; `drawn` puts the file name and every cell text in
// a first-strong isolate, so a name such as "=1+1" or "@ali" keeps its order on screen.
enum class ImportReportForm { copied, drawn };
[[nodiscard]] QString buildImportReport(const std::optional<QString>& fileName, const ImportResult& result,
                                        ImportReportForm form = ImportReportForm::copied);

// The same summary as two-column rows, an empty row, then one row per row that was not stored:
// "الصف", "الحالة", one column per field of the kind, "المشكلات". UTF-8 with a byte-order mark
// (what a spreadsheet needs to read Arabic), CR LF between rows.
[[nodiscard]] QByteArray encodeImportReportCsv(const std::optional<QString>& fileName, const ImportResult& result);

// "import_report_yyyyMMdd_HHmmss.csv" for a local time.
[[nodiscard]] QString importReportFileName(const DateTime& localTime);

// Writes the CSV report as a new file in `folder` (created when missing) named for `localTime`; a
// taken name gets "_2", "_3", ... The file appears whole or not at all. Answers its path, or a
// failure with an Arabic reason. Blocks: call it off the user-interface thread.
[[nodiscard]] Result<QString> saveImportReport(const QString& folder, const std::optional<QString>& fileName,
                                               const ImportResult& result, const DateTime& localTime);

}  // namespace orvanta
