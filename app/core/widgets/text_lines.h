#pragma once

#include <QFont>
#include <QString>

#include <vector>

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

}  // namespace orvanta
