/*
 * Writes the outcome of an import as readable text or as a CSV file. Both forms take their opening
 * lines from summaryOf, so a count added there appears in both, and both then list the rows that
 * were not stored. The text form shortens each row to fit a line, while the CSV form gives every
 * field its own column. saveImportReport encodes the CSV form and writes it under a name made from
 * the time.
 */
#include "features/data_import/domain/services/import_report.h"

#include "core/utils/atomic_file.h"
#include "core/utils/bidi_text.h"
#include "core/utils/csv_field.h"
#include "features/data_import/domain/services/import_entity_info.h"

#include <QDir>

namespace orvanta {

namespace {

// Limits the text form only; the CSV form writes all fields.
constexpr int kReportedCellsPerRow = 3;

const QString kRowsTitle = QStringLiteral("الصفوف التي لم تُستورد:");
const QString kProblemSeparator = QStringLiteral("، ");

// A line without a value is a sentence of its own: the text form adds no colon and the CSV form
// writes a single cell.
struct SummaryLine {
  QString label;
  std::optional<QString> value;
};

// The file name, the zero-cost count and the replay notice appear only when they apply; the other
// lines are present even when their count is 0.
std::vector<SummaryLine> summaryOf(const std::optional<QString>& fileName, const ImportResult& result) {
  std::vector<SummaryLine> lines;
  lines.push_back({QStringLiteral("تقرير استيراد ") + ImportEntityInfo::label(result.entity), std::nullopt});
  if (fileName) lines.push_back({QStringLiteral("الملف"), *fileName});
  lines.push_back({QStringLiteral("عدد الصفوف في الملف"), QString::number(result.fileRowCount)});
  lines.push_back({QStringLiteral("تم استيراده"), QString::number(result.insertedCount)});
  lines.push_back({QStringLiteral("تم تخطيه (مكرر)"), QString::number(result.skippedCount)});
  lines.push_back({QStringLiteral("غير صالح"), QString::number(result.invalidCount)});
  if (result.pendingZeroCostCount > 0) {
    lines.push_back({QStringLiteral("بانتظار تأكيد تكلفة الصفر"), QString::number(result.pendingZeroCostCount)});
  }
  if (result.isReplay) {
    lines.push_back({QStringLiteral("هذا الطلب نُفّذ سابقاً ولم تتم كتابة أي بيانات جديدة."), std::nullopt});
  }
  return lines;
}

// An imported text on one line, without tabs: a report line pasted into a spreadsheet stays one
// cell, which begins with the report's own words.
QString reportCell(const QString& text) { return text.simplified(); }

QString csvRow(const QStringList& cells) {
  QStringList fields;
  fields.reserve(cells.size());
  for (const QString& cell : cells) fields << csvField(cell);
  return fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
}

}  // namespace

QString buildImportReport(const std::optional<QString>& fileName, const ImportResult& result, ImportReportForm form) {
  // Only the drawn form wraps imported text in a direction isolate, so that a Latin name does not
  // reorder the Arabic around it. The other form keeps the text free of these invisible marks.
  const auto imported = [form](const QString& text) {
    return form == ImportReportForm::drawn ? ownDirectionIsolate(text) : text;
  };
  QStringList lines;
  const std::optional<QString> shownName = fileName ? std::optional<QString>(imported(*fileName)) : std::nullopt;
  for (const SummaryLine& line : summaryOf(shownName, result)) {
    lines << (line.value ? line.label + QStringLiteral(": ") + reportCell(*line.value) : line.label);
  }
  if (!result.rows.empty()) {
    lines << QString() << kRowsTitle;
    for (const ImportRow& row : result.rows) {
      QStringList cells;
      for (const ImportCell& cell : row.cells) {
        // Counts the cells kept, not the cells visited, so empty ones do not use up the limit:
        // "Cola", "", "15", "Drinks", "123" gives "Cola · 15 · Drinks".
        if (cells.size() == kReportedCellsPerRow) break;
        const QString text = reportCell(cell.text);
        if (!text.isEmpty()) cells << imported(text);
      }
      // The four parts are joined even when one is empty, so a duplicate without problems ends in
      // a bare separator and the parts keep their places.
      lines << QStringList{QStringLiteral("صف ") + QString::number(row.number), ImportEntityInfo::statusLabel(row.status),
                           cells.join(QStringLiteral(" · ")), reportCell(row.problems.join(kProblemSeparator))}
                   .join(QStringLiteral(" | "));
    }
  }
  return lines.join(QLatin1Char('\n'));
}

QByteArray encodeImportReportCsv(const std::optional<QString>& fileName, const ImportResult& result) {
  QString text;
  for (const SummaryLine& line : summaryOf(fileName, result)) {
    text += csvRow(line.value ? QStringList{line.label, *line.value} : QStringList{line.label});
  }
  if (!result.rows.empty()) {
    // An empty line parts the summary from the table, whose rows have a different number of
    // columns.
    text += QStringLiteral("\r\n");
    QStringList header{QStringLiteral("الصف"), QStringLiteral("الحالة")};
    const std::vector<ImportFieldInfo>& fields = ImportEntityInfo::fields(result.entity);
    for (const ImportFieldInfo& field : fields) header << field.label;
    header << QStringLiteral("المشكلات");
    text += csvRow(header);
    for (const ImportRow& row : result.rows) {
      QStringList cells{QString::number(row.number), ImportEntityInfo::statusLabel(row.status)};
      // Cells are fetched by key from the same list that made the header, so each value stands
      // under its label whatever the order of row.cells.
      for (const ImportFieldInfo& field : fields) cells << cellText(row.cells, field.key);
      cells << row.problems.join(kProblemSeparator);
      text += csvRow(cells);
    }
  }
  // The leading bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
  // encoding; without it Arabic text may be shown garbled.
  return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

QString importReportFileName(const DateTime& localTime) {
  const DateTime::Fields f = localTime.toLocal().fields();
  // Pads to two digits, so month 3 becomes "03" and names sort by time. Two calls within one
  // second give the same name.
  const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
  return QStringLiteral("import_report_%1%2%3_%4%5%6.csv")
      .arg(f.year, 4, 10, QLatin1Char('0'))
      .arg(two(f.month), two(f.day), two(f.hour), two(f.minute), two(f.second));
}

Result<QString> saveImportReport(const QString& folder, const std::optional<QString>& fileName,
                                 const ImportResult& result, const DateTime& localTime) {
  // The empty path is refused before anything is created. mkpath also makes missing parent folders
  // and succeeds when the folder already exists.
  if (folder.isEmpty() || !QDir().mkpath(folder)) {
    return ValidationFailure(QStringLiteral("تعذر إنشاء مجلد التقرير"), QStringLiteral("REPORT_FOLDER_ERROR"));
  }
  try {
    NoReplaceFileWriter file(QDir(folder).filePath(importReportFileName(localTime)));
    file.append(encodeImportReportCsv(fileName, result));
    return file.commit();
  } catch (const FileWriteError&) {
    return ValidationFailure(QStringLiteral("تعذر حفظ ملف التقرير"), QStringLiteral("REPORT_WRITE_ERROR"));
  }
}

}  // namespace orvanta
