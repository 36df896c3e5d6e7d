/*
 * Lays texts, label and value pairs, framed boxes and tables down the pages through one painter
 * and one cursor, y_, counted from the top of the printable area. A block is measured first, a new
 * page is opened if it does not fit, and then it is drawn and the cursor moves past it. Text that
 * fits its width is shaped run by run and those layouts are kept for drawing; other text goes
 * through wrap, once to measure and again to draw.
 */
#include "features/reports/data/services/pdf_page_writer.h"

#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPen>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <utility>

namespace orvanta {

namespace {
constexpr double kMarginPoints = 56.69;  // 2 cm
}  // namespace

PdfPageWriter::PdfPageWriter(QIODevice* out, const QString& title, QString family)
    : writer_(out), family_(std::move(family)) {
  writer_.setPageSize(QPageSize(QPageSize::A4));
  writer_.setPageOrientation(QPageLayout::Portrait);
  // At 72 dpi one painter unit is one point, so the layout's size in points serves directly as
  // drawing coordinates. The page setup comes before the painter begins, because beginning starts
  // the first page.
  writer_.setResolution(72);
  writer_.setPageMargins(QMarginsF(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints), QPageLayout::Point);
  writer_.setTitle(title);
  writer_.setCreator(QStringLiteral("Orvanta"));
  painter_.begin(&writer_);
  const QRectF page = writer_.pageLayout().paintRectPoints();
  width_ = page.width();
  height_ = page.height();
}

void PdfPageWriter::newPage() {
  writer_.newPage();
  y_ = 0;
}

// Space that would pass the foot of the page is cut off there and not carried over: at 720 on a
// page 728 high, a gap of 20 leaves the cursor at 728 and the next block starts at the top of a
// new page.
void PdfPageWriter::gap(double points) { y_ = std::min(y_ + points, height_); }

void PdfPageWriter::reserve(double h) {
  // Without the test for y_ > 0, a block taller than a page would leave an empty page before it.
  if (y_ > 0 && y_ + h > height_) newPage();
}

// Looks the style up among the faces made so far and adds it on a miss. Colour is part of the
// comparison, so one size and weight in two colours makes two faces.
const PdfPageWriter::Face& PdfPageWriter::faceOf(const PdfStyle& style) const {
  for (const Face& f : faces_) {
    if (f.style == style) return f;
  }
  QFont font(family_);
  font.setPointSizeF(style.size);
  font.setBold(style.bold);
  font.setKerning(false);
  // Measured at the PDF's resolution: a font of the screen is a third wider at 72 dpi, so lines
  // would break early and split words that fit.
  const QFont atPdf(font, &writer_);
  return faces_.emplace_back(Face{style, atPdf, QFontMetricsF(atPdf)});
}

double PdfPageWriter::lineHeight(const PdfStyle& style) const { return faceOf(style).metrics.height(); }

PdfPageWriter::Measure PdfPageWriter::measure(const QString& text, const PdfStyle& style, double width,
                                              bool ltr) const {
  if (std::optional<Measure> m = oneLine(text, faceOf(style), width, ltr)) return std::move(*m);
  QTextLayout layout;
  // Alignment does not affect the height, so start serves here. The result carries no runs, which
  // makes drawText wrap the text again with the alignment it really needs.
  wrap(layout, text, style, width, ltr, CellAlign::start);
  return {false, layout.boundingRect().height(), {}, {}, 0, {}};
}

double PdfPageWriter::textHeight(const QString& text, const PdfStyle& style, double width, bool ltr) const {
  return measure(text, style, width, ltr).height;
}

// Shapes each run and answers nothing if the text holds a newline or the widths add up to more
// than `width`: runs of 80 and 60 fit in 150 but not in 130. Runs, widths and layouts share their
// indexes. Empty right-to-left text has no runs but keeps the font's height, so an empty table
// cell is still one line high.
std::optional<PdfPageWriter::Measure> PdfPageWriter::oneLine(const QString& text, const Face& face, double width,
                                                             bool ltr) const {
  if (text.contains(QLatin1Char('\n'))) return std::nullopt;
  // The runs are drawn side by side, each shaped on its own, so their widths add up to the line's.
  Measure m{true, face.metrics.height(), ltr ? std::vector<BidiRun>{{text, true}} : bidiRunsOf(text), {}, 0, {}};
  m.widths.reserve(m.runs.size());
  m.layouts.reserve(m.runs.size());
  for (const BidiRun& r : m.runs) {
    double w = 0;
    m.layouts.push_back(layOutRun(r, face.font, w));
    m.total += m.widths.emplace_back(w);
  }
  if (m.total > width) return std::nullopt;
  return m;
}

std::shared_ptr<const QTextLayout> PdfPageWriter::layOutRun(const BidiRun& run, const QFont& font, double& width) {
  auto layout = std::make_shared<QTextLayout>(run.text, font);
  // Kept shaped for drawing: without the cache the layout drops its glyphs at the end of the
  // layout and shapes the run again to draw it.
  layout->setCacheEnabled(true);
  QTextOption option(run.leftToRight ? Qt::AlignLeft : Qt::AlignRight);
  option.setTextDirection(run.leftToRight ? Qt::LeftToRight : Qt::RightToLeft);
  option.setWrapMode(QTextOption::NoWrap);
  layout->setTextOption(option);
  layout->beginLayout();
  QTextLine line = layout->createLine();
  // Laid out once to learn the run's advance (trailing spaces included), then in a line one
  // point wider than it; the glyphs are shaped only the first time.
  line.setLineWidth(1e6);
  width = line.horizontalAdvance();
  line.setLineWidth(width + 1);
  // Puts the glyphs between 0 and `width` for both directions. A right-to-left run 40 wide,
  // aligned right in a line of 41, would start at 1, and the shift of -1 brings it back to 0.
  line.setPosition(QPointF(run.leftToRight ? 0 : -1, 0));
  layout->endLayout();
  return layout;
}

void PdfPageWriter::wrap(QTextLayout& layout, const QString& text, const PdfStyle& style, double width, bool ltr,
                         CellAlign align) const {
  layout.setText(text);
  layout.setFont(faceOf(style).font);
  layout.setCacheEnabled(true);
  // Start means right for right-to-left text and left for left-to-right text; end is the reverse.
  const Qt::Alignment horizontal = align == CellAlign::center           ? Qt::AlignHCenter
                                   : (align == CellAlign::start) != ltr ? Qt::AlignRight
                                                                        : Qt::AlignLeft;
  QTextOption option(horizontal);
  option.setTextDirection(ltr ? Qt::LeftToRight : Qt::RightToLeft);
  // A word is broken inside only when it is too wide for a line of its own.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();
}

double PdfPageWriter::drawText(const QString& text, const PdfStyle& style, double left, double top, double width,
                               CellAlign align, bool ltr) {
  return drawText(text, style, measure(text, style, width, ltr), left, top, width, align, ltr);
}

// `measured` must come from the same text, style, width and direction, since its layouts are drawn
// as they are. The pen is set here because the faces carry no colour and the frames drawn in
// between change it.
double PdfPageWriter::drawText(const QString& text, const PdfStyle& style, const Measure& measured, double left,
                               double top, double width, CellAlign align, bool ltr) {
  painter_.setPen(QColor::fromRgb(style.rgb));
  if (measured.oneLine) {
    const std::vector<BidiRun>& runs = measured.runs;
    const std::vector<double>& widths = measured.widths;
    const double total = measured.total;
    // The start edge is the right one for right-to-left text, the left one for left-to-right.
    const bool atRight = (align == CellAlign::start) != ltr;
    // The right edge of the whole line, from which the runs are placed leftwards. Centred text 80
    // wide in a box at 100 with width 200 gets 100 + 280 / 2 = 240 and so covers 160 to 240.
    double right = align == CellAlign::center ? left + (width + total) / 2 : atRight ? left + width : left + total;
    for (size_t i = 0; i < runs.size(); ++i) {
      measured.layouts[i]->draw(&painter_, QPointF(right - widths[i], top));
      right -= widths[i];
    }
    return measured.height;
  }
  QTextLayout layout;
  wrap(layout, text, style, width, ltr, align);
  layout.draw(&painter_, QPointF(left, top));
  return layout.boundingRect().height();
}

void PdfPageWriter::text(const QString& text, const PdfStyle& style, bool ltr) {
  if (const std::optional<Measure> m = oneLine(text, faceOf(style), width_, ltr)) {
    reserve(m->height);
    y_ += drawText(text, style, *m, 0, y_, width_, CellAlign::start, ltr);
    return;
  }
  painter_.setPen(QColor::fromRgb(style.rgb));
  QTextLayout layout;
  wrap(layout, text, style, width_, ltr, CellAlign::start);
  for (int i = 0; i < layout.lineCount(); ++i) {
    QTextLine line = layout.lineAt(i);
    reserve(line.height());
    // A line adds its own place in the layout to the point it is drawn at, so that place is taken
    // off first. A line at 40 in the layout that opens a new page is drawn from -40 and lands at
    // 0.
    line.draw(&painter_, QPointF(0, y_ - line.y()));
    y_ += line.height();
  }
}

void PdfPageWriter::keyValue(const QString& label, const PdfStyle& labelStyle, const QString& value,
                             const PdfStyle& valueStyle) {
  // The 12 points are the space between the two columns: a width of 482 leaves 470, split into 188
  // and 282.
  const double labelWidth = (width_ - 12) * 2 / 5;
  const double valueWidth = (width_ - 12) * 3 / 5;
  const double h =
      std::max(textHeight(label, labelStyle, labelWidth), textHeight(value, valueStyle, valueWidth)) + 10;
  // The pair is reserved as a whole, by its taller side plus 5 points above and below, so label
  // and value stay on the same page. This has to come before y_ is read for drawing, as it may
  // reset it.
  reserve(h);
  drawText(label, labelStyle, width_ - labelWidth, y_ + 5, labelWidth, CellAlign::start);
  drawText(value, valueStyle, 0, y_ + 5, valueWidth, CellAlign::end);
  y_ += h;
}

void PdfPageWriter::box(const QString& label, const PdfStyle& labelStyle, const QString& value,
                        const PdfStyle& valueStyle) {
  const double inner = width_ - 20;
  const double half = (inner - 12) / 2;
  const double h = std::max(textHeight(label, labelStyle, half), textHeight(value, valueStyle, half)) + 20;
  reserve(h);
  painter_.setPen(QPen(Qt::black, 1));
  painter_.setBrush(Qt::NoBrush);
  // The half-point inset keeps the 1-point stroke inside the block's own width and height.
  painter_.drawRect(QRectF(0.5, y_ + 0.5, width_ - 1, h - 1));
  // The label takes the right half and the value the left. With a width of 482, inner is 462 and
  // half 225, so the value covers 10 to 235 and the label 247 to 472, 12 points apart.
  drawText(label, labelStyle, 10 + inner - half, y_ + 10, half, CellAlign::start);
  drawText(value, valueStyle, 10, y_ + 10, half, CellAlign::end);
  y_ += h;
}

void PdfPageWriter::divider() {
  reserve(10);
  painter_.setPen(QPen(QColor::fromRgb(0xBDBDBD), 0.75));
  painter_.drawLine(QPointF(0, y_ + 5), QPointF(width_, y_ + 5));
  y_ += 10;
}

void PdfPageWriter::table(const PdfTable& table) {
  double weights = 0;
  for (double w : table.columnWeights) weights += w;
  std::vector<double> widths;
  // The weights share out the full page width: 2, 1 and 1 over 480 points give 240, 120 and 120.
  // Their sum must not be zero.
  for (double w : table.columnWeights) widths.push_back(width_ * w / weights);
  const PdfTableRow* header = nullptr;
  std::vector<Measure> headerCells;
  double headerHeight = 0;
  std::vector<Measure> cells;
  for (const PdfTableRow& row : table.rows) {
    const double h = rowHeight(row, widths, cells);
    // The test is made here and not through reserve, because a page break inside a table also has
    // to draw the header again before the row.
    if (y_ > 0 && y_ + h > height_) {
      newPage();
      if (header && &row != header) drawRow(*header, widths, table.gridRgb, headerHeight, headerCells);
    }
    drawRow(row, widths, table.gridRgb, h, cells);
    if (row.header) {
      header = &row;
      // `cells` is refilled for each row, so the header's measures are copied to be drawn again
      // later without shaping. A later header row takes the place of an earlier one.
      headerCells = cells;
      headerHeight = h;
    }
  }
}

double PdfPageWriter::rowHeight(const PdfTableRow& row, const std::vector<double>& widths,
                                std::vector<Measure>& cells) const {
  cells.clear();
  double h = 0;
  for (size_t c = 0; c < row.cells.size() && c < widths.size(); ++c) {
    // The 10 points are the padding, 5 on each side, and must match the width drawRow gives the
    // text, or the measured fit would not hold.
    h = std::max(h, cells.emplace_back(measure(row.cells[c], row.style, widths[c] - 10)).height);
  }
  return h + 10;
}

void PdfPageWriter::drawRow(const PdfTableRow& row, const std::vector<double>& widths, uint32_t grid, double h,
                            const std::vector<Measure>& cells) {
  double right = width_;
  // Goes by the columns and not the cells, from the right edge leftwards, so a row with too few
  // cells still gets its full fill and grid.
  for (size_t c = 0; c < widths.size(); ++c) {
    const QRectF cell(right - widths[c], y_, widths[c], h);
    if (row.fill) painter_.fillRect(cell, QColor::fromRgb(*row.fill));
    painter_.setPen(QPen(QColor::fromRgb(grid), 1));
    painter_.setBrush(Qt::NoBrush);
    painter_.drawRect(cell);
    if (c < cells.size()) {
      const double th = cells[c].height;
      // Centres the text vertically: a text 16 high in a row of 40 starts 12 points down.
      drawText(row.cells[c], row.style, cells[c], cell.left() + 5, y_ + (h - th) / 2, widths[c] - 10,
               CellAlign::center, false);
    }
    right -= widths[c];
  }
  y_ += h;
}

}  // namespace orvanta
