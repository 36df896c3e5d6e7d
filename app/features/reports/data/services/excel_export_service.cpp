/*
 * Builds an Excel file from a report in two stages. A report document is first laid out as plain
 * cells, row heights and column widths, with no spreadsheet library involved; that sheet is then
 * written through libxlsxwriter to a temporary file, whose bytes are returned. The export method
 * chains both stages into an encoder and leaves the rest to the shared export helper. Errors in
 * the encoding stage are thrown as exceptions.
 */
#include "features/reports/data/services/excel_export_service.h"

#include "features/reports/data/services/report_document.h"
#include "features/reports/data/services/report_export_texts.h"
#include "features/reports/data/services/xlsxwriter_library.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>


#include <algorithm>
#include <map>
#include <stdexcept>
#include <tuple>

namespace orvanta {

namespace {

SheetCellStyle cellStyle(bool bold, std::optional<double> size = std::nullopt, uint32_t rgb = 0x000000,
                         bool italic = false) {
  SheetCellStyle style;
  style.bold = bold;
  style.fontSize = size;
  style.rgb = rgb;
  style.italic = italic;
  return style;
}

// Writes a document into the sheet row by row: the title and period on rows 0 and 1, the
// sections from row 3 with one empty row between two, the footer one empty row below the last.
class SheetWriter {
 public:
  explicit SheetWriter(const ReportDocument& document) {
    sheet.name = document.title;
    put(0, 0, document.title, cellStyle(true, 16));
    height(0, 30);
    put(1, 0, document.periodLine, cellStyle(false, 12));
    height(1, 26);
  }

  ReportSheet sheet;

  // Must be called before finish(), in document order. A first table with a title and two rows
  // takes row 3 for the title, 4 for the headings and 5 and 6 for the data, leaving `row_` at 7;
  // the next section skips that row and starts at 8.
  void section(const ReportSection& section) {
    if (!first_) ++row_;
    first_ = false;
    if (!section.title.isEmpty()) put(row_++, 0, section.title, cellStyle(true, 14));
    if (section.kind == ReportSection::Kind::table) {
      for (int c = 0; c < section.columns.size(); ++c) put(row_, c, section.columns[c], cellStyle(true));
      ++row_;
      for (const ReportRow& r : section.rows) tableRow(r);
      columns_ = std::max(columns_, static_cast<int>(section.columns.size()));
    } else {
      for (const ReportRow& r : section.rows) keyValue(r);
    }
  }

  void finish(const QString& footerLine) {
    // `row_` is already the next free row, so adding one leaves the gap: with the last content on
    // row 6, `row_` is 7 and the footer lands on 8.
    const int footer = row_ + 1;
    put(footer, 0, footerLine, cellStyle(false, 10, 0x000000, true));
    height(footer, 24);
    // The first two columns are wider because key-value sections put their labels and values
    // there. Wider tables extend the list at 22 each, so one with eight columns adds two entries.
    sheet.columnWidths = {38, 34, 22, 22, 22, 22};
    while (static_cast<int>(sheet.columnWidths.size()) < columns_) sheet.columnWidths.push_back(22);
  }

 private:
  // A label in A and its value in B. A caution row paints both, the label then in normal weight;
  // a total's value is bold 14.
  void keyValue(const ReportRow& r) {
    // value() gives an empty string when the row has no second cell, so a lone label is still laid
    // out.
    const QString value = r.cells.value(1);
    if (r.tone == ReportRowTone::caution) {
      put(row_, 0, r.cells.value(0), cellStyle(false, std::nullopt, reportToneRgb(r.tone)));
      put(row_, 1, value, cellStyle(false, std::nullopt, reportToneRgb(r.tone)));
    } else {
      put(row_, 0, r.cells.value(0), cellStyle(true));
      put(row_, 1, value, r.tone == ReportRowTone::total ? cellStyle(true, 14) : cellStyle(false));
    }
    // Text wraps in its cell, so a value over 28 characters gets a taller row: 28 gives 26, 29
    // gives 42. The height does not grow beyond that.
    height(row_, value.size() <= 28 ? 26 : 42);
    ++row_;
  }
  void tableRow(const ReportRow& r) {
    const SheetCellStyle style = r.tone == ReportRowTone::total     ? cellStyle(true)
                                 : r.tone == ReportRowTone::caution ? cellStyle(false, std::nullopt, reportToneRgb(r.tone))
                                                                    : cellStyle(false);
    for (int c = 0; c < r.cells.size(); ++c) put(row_, c, r.cells[c], style);
    height(row_, 30);
    ++row_;
  }
  void put(int r, int c, const QString& text, SheetCellStyle style) { sheet.cells.push_back({r, c, text, style}); }
  void height(int r, double h) { sheet.rowHeights.emplace_back(r, h); }

  int row_ = 3;  // the next free row below the title and the period
  bool first_ = true;
  // The widest table's heading count, needed by finish() to size the columns.
  int columns_ = 0;
};

// The writer's formats, one per distinct style.
class SheetFormats {
 public:
  explicit SheetFormats(lxw_workbook* workbook) : workbook_(workbook) {}

  lxw_format* of(const SheetCellStyle& style) {
    const XlsxWriterFunctions& lxw = xlsxWriter();
    // A style without a size is keyed as 0, a size that no style built here asks for, so it cannot
    // share an entry with a sized one.
    const auto key = std::make_tuple(style.bold, style.fontSize.value_or(0), style.rgb, style.italic);
    const auto found = formats_.find(key);
    if (found != formats_.end()) return found->second;
    // The workbook owns the format and frees it on closing, so the map's pointers must not be used
    // after that and are not freed here.
    lxw_format* f = lxw.workbook_add_format(workbook_);
    if (!f) throw std::runtime_error("تعذّر إضافة تنسيق إلى جدول البيانات");
    lxw.format_set_align(f, LXW_ALIGN_RIGHT);
    lxw.format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
    lxw.format_set_text_wrap(f);
    if (style.bold) lxw.format_set_bold(f);
    if (style.italic) lxw.format_set_italic(f);
    if (style.fontSize) lxw.format_set_font_size(f, *style.fontSize);
    // 0 is the writer's "no colour"; black is asked for by name.
    lxw.format_set_font_color(
        f, style.rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : static_cast<lxw_color_t>(style.rgb));
    formats_.emplace(key, f);
    return f;
  }

 private:
  lxw_workbook* workbook_;
  std::map<std::tuple<bool, double, uint32_t, bool>, lxw_format*> formats_;
};

// Turns the library's returned codes into exceptions, so a refused write leaves encode() through
// the handler that closes the workbook.
void checkSheetWrite(lxw_error error, const char* what) {
  const XlsxWriterFunctions& lxw = xlsxWriter();
  if (error != LXW_NO_ERROR) throw std::runtime_error(std::string(what) + ": " + lxw.lxw_strerror(error));
}

}  // namespace

ExcelExportService::ExcelExportService(std::function<QString()> documentsFolder, std::shared_ptr<const Clock> clock,
                                       EditionKinds kinds)
    : documentsFolder_(std::move(documentsFolder)), clock_(std::move(clock)), kinds_(kinds) {}

ReportSheet ExcelExportService::sheetOf(const ReportDocument& document) {
  SheetWriter w(document);
  for (const ReportSection& section : document.sections) w.section(section);
  w.finish(document.footerLine);
  // A member of a local is not moved on return by itself; the explicit move avoids copying every
  // cell.
  return std::move(w.sheet);
}

QByteArray ExcelExportService::encode(const ReportSheet& sheet) {
  // Declared first so that it is destroyed last, after the file read below is closed. Its
  // destructor removes the folder, also when something throws.
  QTemporaryDir scratch;
  if (!scratch.isValid())
    throw std::runtime_error((QStringLiteral("تعذّر إنشاء مجلد مؤقت لجدول البيانات: ") + scratch.errorString()).toStdString());
  const QByteArray path = scratch.filePath(QStringLiteral("report.xlsx")).toUtf8();
  const XlsxWriterFunctions& lxw = xlsxWriter();
  lxw_workbook* workbook = lxw.workbook_new(path.constData());
  if (!workbook) throw std::runtime_error("تعذّر بدء ملف جدول البيانات");
  bool closed = false;
  try {
    lxw_worksheet* worksheet = lxw.workbook_add_worksheet(workbook, sheet.name.toUtf8().constData());
    if (!worksheet) throw std::runtime_error((QStringLiteral("تعذّر إنشاء ورقة التقرير: ") + sheet.name).toStdString());
    lxw.worksheet_right_to_left(worksheet);
    lxw.worksheet_activate(worksheet);
    SheetFormats formats(workbook);
    // Every cell is written as a string, figures included, so they appear exactly as the document
    // formatted them and Excel does not treat them as numbers.
    for (const SheetCell& cell : sheet.cells) {
      checkSheetWrite(
          lxw.worksheet_write_string(worksheet, static_cast<lxw_row_t>(cell.row), static_cast<lxw_col_t>(cell.column),
                                 cell.text.toUtf8().constData(), formats.of(cell.style)),
          "رفض كاتب جدول البيانات خلية");
    }
    for (const auto& [row, height] : sheet.rowHeights) {
      // The null format sets the height alone and leaves the look to the cells' own formats.
      checkSheetWrite(lxw.worksheet_set_row(worksheet, static_cast<lxw_row_t>(row), height, nullptr),
                      "رفض كاتب جدول البيانات ارتفاع صف");
    }
    for (size_t c = 0; c < sheet.columnWidths.size(); ++c) {
      // The first and last column are the same, so each call sizes a single column.
      checkSheetWrite(lxw.worksheet_set_column(worksheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                           sheet.columnWidths[c], nullptr),
                      "رفض كاتب جدول البيانات عرض عمود");
    }
    // Set before the call because workbook_close frees the workbook even when it returns an error;
    // closing again in the handler would be a double free. The file is assembled during this call,
    // so a full disk shows up here.
    closed = true;
    checkSheetWrite(lxw.workbook_close(workbook), "تعذّر كتابة جدول البيانات");
  } catch (...) {
    // Reached with the workbook still open, this closes it only to free it. The result is ignored
    // so that the first error is the one reported.
    if (!closed) lxw.workbook_close(workbook);
    throw;
  }
  // The file is complete only once the workbook is closed, so it cannot be read any earlier.
  QFile file(QString::fromUtf8(path));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("تعذّرت قراءة جدول البيانات بعد كتابته");
  return file.readAll();
}

QFuture<QString> ExcelExportService::exportToExcel(std::shared_ptr<const Report> report) const {
  // Both lambdas hold `kinds` by value, so the encoder does not refer back to this service.
  return report_export::exportReportFile(std::move(report), QStringLiteral("Excel"), QStringLiteral("xlsx"),
                                         documentsFolder_, clock_, [kinds = kinds_] {
                                           return [kinds](const Report& r) {
                                             return encode(sheetOf(reportDocumentOf(r, kinds)));
                                           };
                                         });
}

}  // namespace orvanta
