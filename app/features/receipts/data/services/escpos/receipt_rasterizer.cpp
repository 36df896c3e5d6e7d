/*
 * Receipt text becomes a list of paragraphs and rule bars with fixed positions in dots, which can
 * be painted on an image or another paint device such as a PDF page. Building a `ReceiptLayout`
 * does the measuring and settles the height; painting afterwards only replays its operations. For
 * the bitmap, `rasterizeNow` builds a layout, paints it on an RGBA image of that size, packs the
 * rows and reduces them to one bit per dot. `leftOf` reads positions back from the same laid-out
 * paragraphs.
 */
#include "features/receipts/data/services/escpos/receipt_rasterizer.h"

#include "core/utils/bidi_text.h"
#include "core/utils/fonts_directory.h"
#include "features/receipts/domain/services/printer_adapter.h"

#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTextLayout>
#include <QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace orvanta {
namespace {

constexpr int kMargin = 8;

// The match takes in one visible character on each side of the spaces, so the caller moves both
// ends in by one.
const QRegularExpression& gap() {
  static const QRegularExpression pattern(QStringLiteral("\\S {2,}\\S"));
  return pattern;
}

const QRegularExpression& ruleLine() {
  static const QRegularExpression pattern(QStringLiteral("^[-=]+$"));
  return pattern;
}

// A number or amount standing as a word of its own: "3", "7.50", "-17.10", "2026-06-01".
const QRegularExpression& numberWord() {
  // The double negatives let the start and end of the line count as borders: before the number
  // only space, "(" or "[" may stand, after it only space, ")", "]" or the Arabic comma. The 4 of
  // "A4" is therefore left alone.
  static const QRegularExpression pattern(QStringLiteral("(?<![^\\s(\\[])-?[0-9]+(?:[.,:/-][0-9]+)*(?![^\\s)\\]\u060C])"));
  return pattern;
}

// Looks for strong right-to-left characters, so Hebrew counts too, while Arabic-Indic digits alone
// do not.
bool holdsArabic(const QString& text) {
  for (const QChar c : text) {
    const QChar::Direction d = c.direction();
    if (d == QChar::DirR || d == QChar::DirAL) return true;
  }
  return false;
}

bool holdsLetter(const QString& text) {
  return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter(); });
}

}  // namespace

QString receiptLineForDrawing(const QString& line) {
  // In a Latin line a number joins the words before it and reads in place ("Pepsi 330"). A line of
  // figures alone ("2026-06-01 14:05") has no letter to lean on: the right-to-left paragraph would
  // take the space between its numbers as its own and draw the time before the date.
  if (!holdsArabic(line)) return holdsLetter(line) ? line : leftToRightIsolate(line);
  QString drawn;
  drawn.reserve(line.size() + 8);
  // End of the last number copied; the text between numbers, and the tail after the last one, is
  // taken over unchanged.
  qsizetype at = 0;
  for (auto it = numberWord().globalMatch(line); it.hasNext();) {
    const QRegularExpressionMatch match = it.next();
    drawn += QStringView(line).mid(at, match.capturedStart() - at);
    drawn += leftToRightIsolate(match.captured());
    at = match.capturedEnd();
  }
  drawn += QStringView(line).mid(at);
  return drawn;
}

struct ReceiptLayout::Op {
  // A text paragraph when `paragraph` is set, else a rule centred on `y`.
  std::unique_ptr<QTextLayout> paragraph;
  // `leftOf` finds a paragraph by this, since the laid-out text may differ from it by the marks.
  QString source;  // the paragraph's text before drawing marks
  // Top edge of a paragraph, but the centre of a rule.
  double y = 0;
  int thickness = 0;
};

namespace {

// One paragraph laid out to `width`; returns its height.
std::unique_ptr<QTextLayout> paragraph(const QString& text, Qt::Alignment alignment, int fontSize, int width,
                                       QPaintDevice* device, bool bold, double* height) {
  QFont font;
  // Only the family names are read here: the fonts are registered at start-up.
  font.setFamilies({QLatin1String(kAppFontFamily), QLatin1String(kAppFontFallbackFamily)});
  // Pixels are the device's own dots, so the type keeps its size in dots whatever resolution the
  // device reports.
  font.setPixelSize(fontSize);
  font.setWeight(bold ? QFont::Bold : QFont::Medium);
  auto layout = std::make_unique<QTextLayout>(receiptLineForDrawing(text), font, device);
  // Without AlignAbsolute, Qt mirrors left and right in a right-to-left paragraph, and labels and
  // values would change sides.
  QTextOption option(alignment | Qt::AlignAbsolute);
  option.setTextDirection(Qt::RightToLeft);
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  // Keeps the shaped text after endLayout, for the later drawing and glyph queries.
  layout->setCacheEnabled(true);
  double h = 0;
  layout->beginLayout();
  for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
    // The width decides where the line breaks, so it must be set before the height is read.
    line.setLineWidth(width);
    line.setPosition(QPointF(0, h));
    h += line.height();
  }
  layout->endLayout();
  *height = h;
  return layout;
}

}  // namespace

ReceiptLayout::ReceiptLayout(const QString& text, int paperWidthMm, QPaintDevice* device)
    : width_(dotWidthFor(paperWidthMm)) {
  const int fontSize = paperWidthMm > 58 ? 24 : 20;
  const int contentWidth = width_ - 2 * kMargin;
  QStringList lines = QString(text).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
  while (!lines.isEmpty() && lines.last().trimmed().isEmpty()) lines.removeLast();

  double y = kMargin;
  // Places a paragraph at the current `y` and returns its height without moving `y`, which lets a
  // label and its value share one row.
  auto addText = [&](const QString& t, Qt::Alignment alignment, bool bold) {
    double h = 0;
    auto op = std::make_unique<Op>();
    op->paragraph = paragraph(t, alignment, fontSize, contentWidth, device, bold, &h);
    op->source = t;
    op->y = y;
    ops_.push_back(std::move(op));
    return h;
  };
  for (const QString& line : lines) {
    const QString trimmed = line.trimmed();
    if (trimmed.isEmpty()) {
      y += fontSize / 2.0;
      continue;
    }
    // Tested on the trimmed text and before the heading case, so an indented "  ---" is still a
    // rule.
    if (ruleLine().match(trimmed).hasMatch()) {
      auto op = std::make_unique<Op>();
      op->thickness = trimmed.startsWith(QLatin1Char('=')) ? 4 : 2;
      // With 24-dot type and `y` at 100 the rule is centred on 112 and the next line starts at
      // 124.
      op->y = std::round(y + fontSize / 2.0);
      ops_.push_back(std::move(op));
      y += fontSize;
      continue;
    }
    const QRegularExpressionMatch split = gap().match(trimmed);
    if (split.hasMatch()) {
      // The first gap decides: in "Tea  2  15" the match covers 2 to 6, so the label is "Tea" and
      // the value, from 5 on, is "2  15".
      const qsizetype labelEnd = split.capturedStart() + 1;
      const qsizetype valueStart = split.capturedEnd() - 1;
      const double labelHeight = addText(trimmed.left(labelEnd), Qt::AlignRight, false);
      const double valueHeight = addText(trimmed.mid(valueStart), Qt::AlignLeft, false);
      y += std::max(labelHeight, valueHeight);
    } else if (line.startsWith(QLatin1String("  "))) {
      // The indent has to be looked for in the untrimmed line, as trimming removes it.
      y += addText(trimmed, Qt::AlignHCenter, true);
    } else {
      y += addText(trimmed, Qt::AlignRight, false);
    }
  }
  height_ = static_cast<int>(std::ceil(y + kMargin));
}

// Defined here because destroying `ops_` needs the complete `Op`, which the header only declares.
ReceiptLayout::~ReceiptLayout() = default;

std::optional<double> ReceiptLayout::leftOf(const QString& line, const QString& piece) const {
  for (const auto& op : ops_) {
    if (!op->paragraph || op->source != line) continue;
    const qsizetype at = op->paragraph->text().indexOf(piece);
    if (at < 0 || piece.isEmpty()) return std::nullopt;
    std::optional<double> left;
    for (const QGlyphRun& run : op->paragraph->glyphRuns(static_cast<int>(at), static_cast<int>(piece.size()))) {
      // In right-to-left text the first glyph need not be the leftmost, so the smallest x of all
      // runs is taken.
      for (const QPointF& p : run.positions()) left = std::min(left.value_or(p.x()), p.x());
    }
    if (left) *left += kMargin;
    return left;
  }
  return std::nullopt;
}

void ReceiptLayout::paint(QPainter& painter) const {
  painter.fillRect(QRect(0, 0, width_, height_), Qt::white);
  painter.setPen(Qt::black);
  for (const auto& op : ops_) {
    if (op->paragraph) {
      op->paragraph->draw(&painter, QPointF(kMargin, op->y));
    } else {
      // A centre of 112 and a thickness of 4 give rows 110 to 113.
      const int top = static_cast<int>(op->y) - op->thickness / 2;
      painter.fillRect(QRect(kMargin, top, width_ - 2 * kMargin, op->thickness), Qt::black);
    }
  }
}

QFuture<MonoBitmap> ReceiptRasterizer::rasterize(const QString& text, int paperWidthMm) const {
  // The job copies its input and uses a rasterizer of its own, so it does not depend on this
  // object staying alive.
  return QtConcurrent::run([text, paperWidthMm] { return ReceiptRasterizer().rasterizeNow(text, paperWidthMm); });
}

MonoBitmap ReceiptRasterizer::rasterizeNow(const QString& text, int paperWidthMm) const {
  // Only lends its font metrics: the real image cannot be sized until the layout knows its height.
  QImage probe(8, 8, QImage::Format_RGBA8888);
  const ReceiptLayout layout(text, paperWidthMm, &probe);
  QImage image(layout.width(), layout.height(), QImage::Format_RGBA8888);
  if (image.isNull()) throw PrinterAdapterException(QStringLiteral("تعذر تجهيز صورة الإيصال"));
  {
    // The inner scope ends the painter before the pixels are read.
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    layout.paint(painter);
  }
  // Rows one after the other, without the scan-line padding an image may carry.
  QByteArray rgba;
  rgba.reserve(static_cast<qsizetype>(image.width()) * image.height() * 4);
  for (int row = 0; row < image.height(); ++row) {
    rgba.append(reinterpret_cast<const char*>(image.constScanLine(row)), image.width() * 4);
  }
  return threshold(reinterpret_cast<const uchar*>(rgba.constData()), image.width(), image.height());
}

// The weights add up to 1000, so grey 127 gives 127000 and is black, while grey 128 gives 128000
// and stays white. Alpha is ignored. `width` must be a multiple of 8, since a row gets width / 8
// bytes.
MonoBitmap ReceiptRasterizer::threshold(const uchar* rgba, int width, int height) {
  MonoBitmap bitmap{width, height, QByteArray(static_cast<qsizetype>(height) * (width / 8), '\0')};
  char* bits = bitmap.bytes.data();
  for (int row = 0; row < height; ++row) {
    for (int x = 0; x < width; ++x) {
      const uchar* p = rgba + (static_cast<qsizetype>(row) * width + x) * 4;
      if (299 * p[0] + 587 * p[1] + 114 * p[2] < 128000) {
        // Dot 10 of a row lands in byte 1 as 0x80 >> 2, that is 0x20.
        bits[(width / 8) * row + x / 8] |= static_cast<char>(0x80 >> (x % 8));
      }
    }
  }
  return bitmap;
}

}  // namespace orvanta
