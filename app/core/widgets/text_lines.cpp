/*
 * Breaks text into measured lines, finds its widest unbreakable run, and draws broken lines into a
 * box. Lines from breakTextLines carry the widths that drawTextLines places them by when
 * widthsMeasured is set. TextWidthBound estimates a width from cached character advances without
 * laying the text out.
 */
#include "core/widgets/text_lines.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>

#include <limits>

namespace orvanta {

std::vector<TextLine> breakTextLines(const QString& text, const QFont& font, qreal width, int maxLines,
                                     Qt::LayoutDirection direction, bool* elided) {
  std::vector<TextLine> lines;
  if (elided) *elided = false;
  const QFontMetricsF fm(font);
  // QTextLayout breaks only at a line separator; "\n" would be drawn as nothing.
  QString source = text;
  source.replace(QLatin1Char('\n'), maxLines == 1 ? QChar(QLatin1Char(' ')) : QChar(QChar::LineSeparator));
  QTextLayout layout(source, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(maxLines == 1 ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    // With a limit of 3 this is true once two lines are stored; a limit of 0 or less never ends
    // early.
    const bool last = maxLines > 0 && static_cast<int>(lines.size()) == maxLines - 1;
    const QString part = source.mid(line.textStart(), line.textLength());
    if (last) {
      const QString rest = source.mid(line.textStart()).simplified();
      const qreal restWidth = fm.horizontalAdvance(rest);
      // Text is left over or too wide, so the rest is joined into this line. With two lines
      // allowed, a, b and c on separate lines end in "b c" if that fits, and elided stays false.
      if (restWidth > width + 0.01 || line.textStart() + line.textLength() < source.size()) {
        QString cut = fm.elidedText(rest, Qt::ElideRight, width);
        if (cut != rest) {
          if (elided) *elided = true;
          // Too narrow even for the ellipsis: it is kept, so the cut still shows.
          if (cut.isEmpty()) cut = QString(QChar(0x2026));
        }
        lines.push_back({cut, fm.horizontalAdvance(cut)});
        break;
      }
    }
    const QString trimmed = part.endsWith(QChar::LineSeparator) ? part.chopped(1) : part;
    lines.push_back({trimmed, qMin(line.naturalTextWidth(), width)});
    if (last) break;
  }
  layout.endLayout();
  // Callers can count on at least one line.
  if (lines.empty()) lines.push_back({QString(), 0});
  return lines;
}

qreal widestUnbreakableRun(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
  QString source = text;
  source.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
  // Laid out at no width and broken only between words, each line holds one run whole.
  QTextLayout layout(source, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::WordWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  qreal widest = 0;
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(0);
    widest = qMax(widest, line.naturalTextWidth());
  }
  layout.endLayout();
  return widest;
}

void drawTextLines(QPainter& painter, const std::vector<TextLine>& lines, const QFont& font, const QRectF& box,
                   Qt::Alignment side, qreal lineHeight, Qt::LayoutDirection direction, bool widthsMeasured) {
  const QFontMetricsF fm(font);
  // Centres the block: two lines of 20 in a box 60 high start 10 down. A block taller than the box
  // starts at its top and runs over the bottom.
  qreal y = box.y() + qMax<qreal>(0, (box.height() - lineHeight * static_cast<qreal>(lines.size())) / 2);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::NoWrap);
  for (const TextLine& line : lines) {
    QTextLayout layout(line.text, font);
    layout.setTextOption(option);
    layout.beginLayout();
    const qreal lineWidth = widthsMeasured ? line.width : fm.horizontalAdvance(line.text, option);
    QTextLine tl = layout.createLine();
    if (tl.isValid()) tl.setLineWidth(lineWidth + 0.5);
    layout.endLayout();
    qreal x = box.x();
    // Takes off the 0.5 added to the line width, so a 40 wide line in a 100 wide box starts at
    // 59.5 and ends at 100.
    if (side == Qt::AlignRight) x = box.x() + box.width() - lineWidth - 0.5;
    else if (side == Qt::AlignHCenter) x = box.x() + (box.width() - lineWidth) / 2;
    layout.draw(&painter, QPointF(x, y + (lineHeight - fm.height()) / 2));
    y += lineHeight;
  }
}

TextWidthBound::TextWidthBound(const QFont& font) : font_(font) {}

qreal TextWidthBound::of(const QString& text) {
  const QFontMetricsF metrics(font_);
  qreal sum = 0;
  for (const QChar c : text) {
    // Surrogates and line breaks cannot be summed unit by unit; infinity is beyond any finite
    // width.
    if (c.isSurrogate() || c == QLatin1Char('\n')) return std::numeric_limits<qreal>::infinity();
    auto advance = advances_.constFind(c.unicode());
    if (advance == advances_.cend()) advance = advances_.insert(c.unicode(), metrics.horizontalAdvance(c));
    sum += *advance;
  }
  // Adds a margin, as advances taken one by one ignore kerning and joining: a sum of 50 gives 57,
  // empty text 2.
  return sum * 1.1 + 2;
}

}  // namespace orvanta
