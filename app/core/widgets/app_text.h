#pragma once

#include "core/widgets/text_lines.h"

#include "core/theme/app_text_styles.h"

#include <QStringList>
#include <QWidget>

#include <optional>

namespace orvanta {

// Text in one of the named styles, painted by the kit so that line limits, ellipses, direction
// and alignment follow the rules of the screens rather than QLabel's.
//
// Alignment: an explicit one is used as given (AlignLeading/AlignTrailing resolve against the
// text's direction). Without one the text aligns to the ambient start: right when the widget's
// layout direction is right-to-left, left otherwise.
class AppText : public QWidget {
  Q_OBJECT
  Q_PROPERTY(QString text READ text WRITE setText)

 public:
  enum class Direction { inherit, leftToRight, rightToLeft };

  explicit AppText(const QString& text = {}, const TextStyle& style = AppTextStyles::body(),
                   QWidget* parent = nullptr);

  void setText(const QString& text);
  [[nodiscard]] const QString& text() const { return text_; }
  void setStyle(const TextStyle& style);
  [[nodiscard]] const TextStyle& style() const { return style_; }
  // 0: as many lines as the text needs. The last allowed line ends in an ellipsis when cut.
  void setMaxLines(int lines);
  [[nodiscard]] int maxLines() const { return maxLines_; }
  void setAlignment(Qt::Alignment alignment);
  void clearAlignment();
  void setTextDirection(Direction direction);
  [[nodiscard]] Direction textDirection() const { return direction_; }
  // Shrink the font until one line fits instead of cutting it.
  void setScaleDownToFit(bool on);
  // Never narrower than it takes to show each word whole (a phone, a reference, an amount) in the
  // lines it may take: its whole line when it has one line; a wrapped line then breaks only
  // between words and nothing is cut.
  void setKeepsWordsWhole(bool on);
  [[nodiscard]] bool keepsWordsWhole() const { return wordsWhole_; }
  // The width of its widest word: the widest run a wrapped line breaks nowhere inside.
  [[nodiscard]] qreal widestWordWidth() const;
  // Whether it shows whole at `width`: no word broken and nothing cut.
  [[nodiscard]] bool fitsWholeAt(qreal width) const;
  // Marks the text as a heading for assistive technology.
  void setHeading(bool heading);
  [[nodiscard]] bool isHeading() const { return heading_; }

  // The horizontal alignment in force: Qt::AlignLeft, Qt::AlignRight or Qt::AlignHCenter.
  [[nodiscard]] Qt::Alignment effectiveHorizontalAlignment() const;
  [[nodiscard]] bool isRightToLeftText() const;
  // Whether the text no longer fits in the current width and was cut.
  [[nodiscard]] bool isElided() const;
  // The lines as drawn at the current width, in their drawn form (isolates, separators).
  [[nodiscard]] QStringList drawnLines() const;
  // Width the text takes on one line, in logical pixels.
  [[nodiscard]] qreal naturalWidth() const;

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;
  [[nodiscard]] bool hasHeightForWidth() const override;
  [[nodiscard]] int heightForWidth(int width) const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  using Line = TextLine;
  [[nodiscard]] std::vector<Line> layoutLines(qreal width, const QFont& font, bool* elided) const;
  [[nodiscard]] QFont paintFont(qreal width) const;
  void textChanged();
  // The narrowest width that shows it whole.
  [[nodiscard]] int wholeWidth() const;

  // The last few line breaks, kept until what they depend on changes: a layout asks for the
  // height at several widths, and the text's own width is asked again by each check for a cut.
  struct BrokenLines {
    qreal width = 0;
    QFont font;
    bool rightToLeft = false;
    bool elided = false;
    std::vector<Line> lines;
  };
  mutable std::vector<BrokenLines> brokenLines_;
  // The text's one-line width, asked by every size hint of a layout pass.
  struct NaturalWidth {
    QFont font;
    bool rightToLeft = false;
    qreal width = 0;
  };
  mutable std::optional<NaturalWidth> naturalWidth_;

  QString text_;
  TextStyle style_;
  int maxLines_ = 1;
  std::optional<Qt::Alignment> alignment_;
  Direction direction_ = Direction::inherit;
  bool scaleDown_ = false;
  bool wordsWhole_ = false;
  // Kept until its text, style, lines or direction change.
  mutable std::optional<int> wholeWidth_;
  bool heading_ = false;
};

// Text shown left to right whatever the surrounding direction, with tabular figures. Without an
// alignment it lines up as left-to-right text does (left).
class LtrText : public AppText {
  Q_OBJECT
 public:
  explicit LtrText(const QString& text = {}, std::optional<TextStyle> style = std::nullopt,
                   QWidget* parent = nullptr);
};

// Identifiers, codes and numbers shown as data: left-to-right, one line with an ellipsis, `body`
// unless a style is given, aligned to the ambient start unless an alignment is given.
class AppTechnicalText : public AppText {
  Q_OBJECT
 public:
  explicit AppTechnicalText(const QString& text = {}, std::optional<TextStyle> style = std::nullopt,
                            QWidget* parent = nullptr);
};

// Puts `text` into a left-to-right scope so that a Latin or numeric fragment inside Arabic keeps
// its own order. Returns `text`.
AppText* bidiIsolate(AppText* text);

// One line, left to right, tabular figures, ellipsis, ambient start: the figure form of the
// number and date texts.
[[nodiscard]] AppText* makeIsolatedFigureText(const QString& text, const TextStyle& style,
                                              QWidget* parent = nullptr);

}  // namespace orvanta
