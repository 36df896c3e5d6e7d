#pragma once

#include <QFont>
#include <QHash>
#include <QRectF>
#include <QString>

#include <vector>

class QPainter;

namespace orvanta {

// One drawn line of a text and the width it takes.
struct TextLine {
  QString text;
  qreal width = 0;
};

// The lines `text` (already in its drawn form) takes at `width` in `direction`, broken at word
// boundaries (anywhere inside a word longer than the width), under `maxLines` (0: no limit; 1:
// one line, a "\n" read as a space). The last allowed line holds the rest of the text cut with an
// ellipsis; `elided`, when given, tells whether anything was cut. Never empty.
[[nodiscard]] std::vector<TextLine> breakTextLines(const QString& text, const QFont& font, qreal width, int maxLines,
                                                   Qt::LayoutDirection direction, bool* elided = nullptr);

// The width of the widest run of `text` (in its drawn form) that breakTextLines breaks nowhere
// inside while the line is at least that wide: a word, a phone glued by no-break spaces, an amount.
[[nodiscard]] qreal widestUnbreakableRun(const QString& text, const QFont& font, Qt::LayoutDirection direction);

// Draws `lines` (from breakTextLines) in `box`, the block centred vertically, each line
// `lineHeight` tall and put on `side` (Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter), laid
// out in `direction`, with the painter's pen and `font`. With `widthsMeasured` the lines' widths
// are their drawn widths already (a line measured whole), else each line is measured again.
void drawTextLines(QPainter& painter, const std::vector<TextLine>& lines, const QFont& font, const QRectF& box,
                   Qt::Alignment side, qreal lineHeight, Qt::LayoutDirection direction, bool widthsMeasured = false);

// A bound a text's one-line width stays under, from its characters' own advances: shaping joins
// Arabic letters into forms no wider than their own, so a text is no wider than the sum of its
// characters' advances; a tenth more covers kerning. A text with a line break or a surrogate pair
// gets no bound (infinity). Settles most "does it fit" questions of a long list without shaping
// each row's text; a text the bound does not settle is shaped.
class TextWidthBound {
 public:
  explicit TextWidthBound(const QFont& font);
  [[nodiscard]] qreal of(const QString& text);

 private:
  QFont font_;
  QHash<char16_t, qreal> advances_;
};

}  // namespace orvanta
