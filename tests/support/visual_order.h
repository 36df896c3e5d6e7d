#pragma once

#include <QFont>
#include <QGlyphRun>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>

#include <limits>
#include <optional>
#include <vector>

namespace orvanta::testing {

// `text` laid out on one line of the given direction, as a text widget lays out a line: where
// each piece of it is drawn.
class LaidOutLine {
 public:
  LaidOutLine(const QString& text, const QFont& font, Qt::LayoutDirection direction) : layout_(text, font) {
    QTextOption option;
    option.setTextDirection(direction);
    option.setWrapMode(QTextOption::NoWrap);
    layout_.setTextOption(option);
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    line.setLineWidth(100000);
    layout_.endLayout();
  }

  // The left edge of the glyphs of text[from, from + length).
  [[nodiscard]] qreal leftOf(qsizetype from, qsizetype length) const {
    qreal left = std::numeric_limits<qreal>::max();
    for (const QGlyphRun& run : layout_.glyphRuns(static_cast<int>(from), static_cast<int>(length))) {
      left = std::min(left, run.boundingRect().left());
    }
    return left;
  }

  // The left edges of `parts`, each looked for after the one before it in the text (written
  // order). Empty when a part is missing.
  [[nodiscard]] std::vector<qreal> leftsOf(const QStringList& parts) const {
    std::vector<qreal> lefts;
    qsizetype at = 0;
    for (const QString& part : parts) {
      const qsizetype found = layout_.text().indexOf(part, at);
      if (found < 0) return {};
      lefts.push_back(leftOf(found, part.size()));
      at = found + part.size();
    }
    return lefts;
  }

  // Whether `parts`, in written order, are drawn from left to right.
  [[nodiscard]] bool readsLeftToRight(const QStringList& parts) const {
    const std::vector<qreal> lefts = leftsOf(parts);
    if (lefts.size() != static_cast<size_t>(parts.size())) return false;
    for (size_t i = 1; i < lefts.size(); ++i) {
      if (!(lefts[i - 1] < lefts[i])) return false;
    }
    return true;
  }

 private:
  QTextLayout layout_;
};

}  // namespace orvanta::testing
