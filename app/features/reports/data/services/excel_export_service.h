#pragma once

#include "core/edition/edition_kinds.h"
#include "features/reports/domain/entities/report.h"

#include <QFuture>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class Clock;
struct ReportDocument;

// One written cell of the report's sheet and how it looks. Every cell is a text cell aligned
// right, centred vertically and wrapped, in the workbook's default font; colours are 0xRRGGBB.
struct SheetCellStyle {
  bool bold = false;
  std::optional<double> fontSize;
  uint32_t rgb = 0x000000;
  bool italic = false;

  friend bool operator==(const SheetCellStyle&, const SheetCellStyle&) = default;
};

struct SheetCell {
  int row = 0;
  int column = 0;
  QString text;
  SheetCellStyle style;
};

// The report's single worksheet before it is written: its name, cells, row heights and widths.
struct ReportSheet {
  QString name;
  std::vector<SheetCell> cells;
  std::vector<std::pair<int, double>> rowHeights;
  std::vector<double> columnWidths;  // from column A
};

// Turns one report into an XLSX workbook with one right-to-left worksheet named after the report
// in the "reports" folder of the documents folder, and answers the file's path. It writes the
// report's document (reportDocumentOf), the one the PDF export prints, every value a text cell
// and every list one item a row. The workbook is written to a temporary folder, then its bytes
// are moved into place under the report's name without replacing anything, so a failed export
// leaves no report file. Failures are logged and fail the future with the error itself.
class ExcelExportService {
 public:
  // `kinds` words the documents for the edition.
  explicit ExcelExportService(std::function<QString()> documentsFolder = {}, std::shared_ptr<const Clock> clock = {},
                              EditionKinds kinds = {});

  [[nodiscard]] QFuture<QString> exportToExcel(std::shared_ptr<const Report> report) const;

  // The sheet of a document.
  [[nodiscard]] static ReportSheet sheetOf(const ReportDocument& document);
  // The workbook's bytes. Throws std::runtime_error when the writer fails.
  [[nodiscard]] static QByteArray encode(const ReportSheet& sheet);

 private:
  std::function<QString()> documentsFolder_;
  std::shared_ptr<const Clock> clock_;
  EditionKinds kinds_;
};

}  // namespace orvanta
