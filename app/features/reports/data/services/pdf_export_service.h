#pragma once

#include "features/reports/domain/entities/report.h"

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class Clock;

// A report laid out for the PDF writer as blocks in reading order, before any page exists.
// Sizes are points; colours 0xRRGGBB.
struct PdfStyle {
  static constexpr double kBodySize = 11;
  double size = kBodySize;
  bool bold = false;
  uint32_t rgb = 0x000000;

  friend bool operator==(const PdfStyle&, const PdfStyle&) = default;
};

struct PdfTableRow {
  std::vector<QString> cells;  // first cell at the start (right) edge
  PdfStyle style;
  std::optional<uint32_t> fill;
  bool header = false;  // repeated at the top of a page the table continues on
};

struct PdfTable {
  std::vector<double> columnWeights;  // relative widths, one per column
  uint32_t gridRgb = 0x000000;
  std::vector<PdfTableRow> rows;
};

struct PdfBlock {
  enum class Kind { text, gap, keyValue, table, box, divider };
  Kind kind = Kind::gap;
  QString text;   // text, or the label of a key-value row or box
  QString value;  // the value of a key-value row or box
  PdfStyle style;
  PdfStyle valueStyle;
  double points = 0;         // a gap's height
  bool leftToRight = false;  // a text block read left to right (the data map)
  PdfTable table;
};

struct ReportPdfDocument {
  QString title;
  std::vector<PdfBlock> body;
  // Pinned: the footer stands at the foot of the last page (the one-page layouts); otherwise it
  // follows the content (the accounting statement).
  std::vector<PdfBlock> footer;
  bool footerPinned = true;

  // Every text of the document in reading order, one a line.
  [[nodiscard]] QStringList texts() const;
};

// Turns one report into an A4 PDF file (2 cm margins, right to left, the Cairo faces embedded,
// text selectable) in the "reports" folder of the documents folder, and answers the file's path.
// Content that does not fit a page continues on the next one inside the same frame; nothing is
// cut. The file is written under a temporary name and moved into place, so a failed export leaves
// no report file. Failures (a data map without a key its kind needs, a folder that cannot be
// made, fonts that cannot be loaded, a failed write) are logged and fail the returned future.
class PdfExportService {
 public:
  // `documentsFolder` is asked at each export; `fontsFolder` holds the Cairo TTFs (empty: the
  // build's folder, or $ORVANTA_FONTS_DIR).
  explicit PdfExportService(std::function<QString()> documentsFolder = {}, std::shared_ptr<const Clock> clock = {},
                            QString fontsFolder = {});

  [[nodiscard]] QFuture<QString> exportToPdf(const Report& report) const;

  // The layout of a report's kind; throws ReportFormatError for a data map its kind cannot read.
  [[nodiscard]] static ReportPdfDocument layoutOf(const Report& report);
  // The PDF bytes of a laid-out document. Loads the fonts first (once per process); throws
  // std::runtime_error when no Arabic face can be loaded.
  [[nodiscard]] QByteArray render(const ReportPdfDocument& document) const;

 private:
  std::function<QString()> documentsFolder_;
  std::shared_ptr<const Clock> clock_;
  QString fontsDirectory_;
};

}  // namespace orvanta
