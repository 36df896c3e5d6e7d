#pragma once

#include "features/reports/data/services/pdf_bidi_runs.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPdfWriter>
#include <QString>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class QIODevice;
class QTextLayout;

namespace orvanta {

// How one piece of text is drawn. Sizes are points; colours 0xRRGGBB.
struct PdfStyle {
  static constexpr double kBodySize = 11;
  double size = kBodySize;
  bool bold = false;
  uint32_t rgb = 0x000000;

  friend bool operator==(const PdfStyle&, const PdfStyle&) = default;
};

enum class CellAlign { start, end, center };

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

// A cursor down the pages of an A4 portrait PDF (2 cm margins, 72 units to the inch, so page
// units are points), laying text out right to left. Whatever does not fit below the cursor opens
// the next page; a table continues there under its header row again.
//
// Text is drawn so that a reader's text extraction (pdftotext) gives it back as written: each
// run of one direction is shaped on its own (digits and dates keep their order), and the faces
// are drawn without kerning, whose pull between a letter that does not join and the next one
// otherwise reads as a space inside a word ("تقر ير").
class PdfPageWriter {
 public:
  PdfPageWriter(QIODevice* out, const QString& title, QString family);

  // Ends the document; false when the writer failed.
  bool finish() { return painter_.end(); }

  [[nodiscard]] double remaining() const { return height_ - y_; }
  [[nodiscard]] double pageWidth() const { return width_; }
  [[nodiscard]] double pageHeight() const { return height_; }
  void newPage();
  void gap(double points);
  void moveTo(double y) { y_ = y; }

  [[nodiscard]] double lineHeight(const PdfStyle& style) const;
  // The height `text` takes in `width`: one line when its runs fit side by side, else wrapped.
  [[nodiscard]] double textHeight(const QString& text, const PdfStyle& style, double width, bool ltr = false) const;

  // A block of text across the page, wrapped, continuing line by line on the next page.
  void text(const QString& text, const PdfStyle& style, bool ltr = false);
  // A label (2 parts of the width, at the start edge) and its value (3 parts, at the end edge).
  void keyValue(const QString& label, const PdfStyle& labelStyle, const QString& value, const PdfStyle& valueStyle);
  // The same pair in a black 1-point frame with 10 points of padding.
  void box(const QString& label, const PdfStyle& labelStyle, const QString& value, const PdfStyle& valueStyle);
  void divider();
  void table(const PdfTable& table);

 private:
  // A style's font, resolved once for the PDF's resolution: a document of thousands of cells
  // draws in a handful of styles.
  struct Face {
    PdfStyle style;
    QFont font;  // at the PDF's resolution
    QFontMetricsF metrics;
  };
  // What laying out one text in a width found: whether it stays on one line, and its height;
  // on one line, its direction runs with their widths, which both decide the fit and place the
  // runs. Measured once and kept for drawing, so a table cell's text is shaped once to measure it.
  struct Measure {
    bool oneLine = false;
    double height = 0;
    std::vector<BidiRun> runs;
    std::vector<double> widths;
    double total = 0;
    // Each run shaped and laid out on its line, ready to draw (shared: a table's header row is
    // drawn again on every page it continues on).
    std::vector<std::shared_ptr<const QTextLayout>> layouts;
  };

  [[nodiscard]] const Face& faceOf(const PdfStyle& style) const;
  [[nodiscard]] Measure measure(const QString& text, const PdfStyle& style, double width, bool ltr = false) const;
  // The text's one-line measure when it fits `width` on one line.
  [[nodiscard]] std::optional<Measure> oneLine(const QString& text, const Face& face, double width, bool ltr) const;
  void wrap(QTextLayout& layout, const QString& text, const PdfStyle& style, double width, bool ltr,
            CellAlign align) const;
  // Draws `text` in the box (left, top, width) as `measured` found it; answers its height.
  double drawText(const QString& text, const PdfStyle& style, double left, double top, double width, CellAlign align,
                  bool ltr = false);
  double drawText(const QString& text, const PdfStyle& style, const Measure& measured, double left, double top,
                  double width, CellAlign align, bool ltr);
  // `run` shaped in `font` on one line as wide as it is; its width in `width`.
  [[nodiscard]] static std::shared_ptr<const QTextLayout> layOutRun(const BidiRun& run, const QFont& font,
                                                                    double& width);
  // Moves to the next page when `h` does not fit below (a block taller than a page starts at a
  // page's top and runs on).
  void reserve(double h);
  // The row's height, with each cell's measure in `cells`.
  [[nodiscard]] double rowHeight(const PdfTableRow& row, const std::vector<double>& widths,
                                 std::vector<Measure>& cells) const;
  void drawRow(const PdfTableRow& row, const std::vector<double>& widths, uint32_t grid, double h,
               const std::vector<Measure>& cells);

  QPdfWriter writer_;
  QPainter painter_;
  QString family_;
  double width_ = 0;
  double height_ = 0;
  double y_ = 0;
  mutable std::deque<Face> faces_;  // a deque: a face handed out stays where it is
};

}  // namespace orvanta
