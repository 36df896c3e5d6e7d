#include "core/widgets/app_text.h"

#include "core/widgets/text_lines.h"

#include "core/utils/bidi_numbers.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace orvanta {

namespace {

const QString kEllipsis = QString(QChar(0x2026));

// An amount with its currency reads right to left whatever direction was asked for, so that its
// minus stays in front of its digits and its currency after them.
bool drawsRightToLeft(const AppText& text) { return text.isRightToLeftText() || isCurrencyAmount(text.text()); }

// A cut text offers its whole value as its tooltip, and a text with a tooltip takes the pointer
// so that the tooltip can show (the kit's texts let the pointer through to what lies beneath
// otherwise). A tooltip the caller set is left alone.
constexpr const char* kOwnTipProperty = "orvantaCutTextTip";

void updateCutTip(AppText* text) {
  const qreal width = text->width();
  // A text that shrinks to fit is cut only past its smallest size (0.3).
  const bool cut = !text->text().isEmpty() && width > 0 &&
                   (text->isElided() || (text->maxLines() == 1 && text->naturalWidth() > width / 0.3));
  const bool own = text->property(kOwnTipProperty).toBool();
  if (cut && (own || text->toolTip().isEmpty())) {
    text->setProperty(kOwnTipProperty, true);
    if (text->toolTip() != text->text()) text->setToolTip(text->text());
  } else if (!cut && own) {
    text->setToolTip({});
    text->setProperty(kOwnTipProperty, false);
  }
  text->setAttribute(Qt::WA_TransparentForMouseEvents, text->toolTip().isEmpty());
}

class CutTextTipWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // A text being destroyed still sends events from QWidget's destructor, when it is no longer
    // an AppText: those are left alone.
    auto* text = dynamic_cast<AppText*>(watched);
    if (text == nullptr) return false;
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Show:
        updateCutTip(text);
        break;
      case QEvent::ToolTipChange:
        // A tooltip set by the caller is the caller's from now on.
        if (text->toolTip() != text->text()) text->setProperty(kOwnTipProperty, false);
        text->setAttribute(Qt::WA_TransparentForMouseEvents, text->toolTip().isEmpty());
        break;
      default: break;
    }
    return false;
  }
};

bool isLineSpace(QChar c) { return c == QLatin1Char(' ') || c == QChar(QChar::Nbsp); }

// Drops the one drawn fact separator standing at the end (or the start) of `line`, with the spaces
// around it; a dash before it that stands for a missing value ("الإجمالي: —") stays.
bool dropSeparatorAtEdge(QString& line, bool atEnd) {
  qsizetype from = 0;
  qsizetype to = line.size();
  if (atEnd) {
    while (to > 0 && isLineSpace(line[to - 1])) --to;
    if (to < 2 || line[to - 1] != QChar(kDrawnFactSeparator) || !isLineSpace(line[to - 2])) return false;
    to -= 2;
    while (to > 0 && isLineSpace(line[to - 1])) --to;
    line.truncate(to);
  } else {
    while (from < to && isLineSpace(line[from])) ++from;
    if (to - from < 2 || line[from] != QChar(kDrawnFactSeparator) || !isLineSpace(line[from + 1])) return false;
    from += 2;
    while (from < to && isLineSpace(line[from])) ++from;
    line.remove(0, from);
  }
  return true;
}

// The width `owner`'s text takes on one line (or its widest line) in `font`.
qreal naturalWidthOf(const AppText& owner, const QFont& font) {
  QTextOption option;
  const bool rightToLeft = drawsRightToLeft(owner);
  option.setTextDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  // In a right-to-left line a signed number keeps its minus in front of its digits.
  const QString shown = drawnText(owner.text(), rightToLeft);
  const QFontMetricsF metrics(font);
  if (owner.maxLines() == 1) {
    QString oneLine = shown;
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return metrics.horizontalAdvance(oneLine, option);
  }
  qreal widest = 0;
  for (const QString& line : shown.split(QLatin1Char('\n'))) widest = qMax(widest, metrics.horizontalAdvance(line, option));
  return widest;
}

QObject* cutTextTipWatcher() {
  static CutTextTipWatcher* const watcher = new CutTextTipWatcher;
  return watcher;
}

}  // namespace

AppText::AppText(const QString& text, const TextStyle& style, QWidget* parent)
    : QWidget(parent), text_(text), style_(style) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAccessibleName(text_);
  installEventFilter(cutTextTipWatcher());
}

void AppText::textChanged() {
  wholeWidth_.reset();
  brokenLines_.clear();
  naturalWidth_.reset();
  setAccessibleName(text_);
  updateGeometry();
  update();
  // A hidden text is checked when it shows (the tip watcher): building a screen sets many texts
  // before any is shown.
  if (isVisible()) updateCutTip(this);
}

void AppText::setText(const QString& text) {
  if (text == text_) return;
  text_ = text;
  textChanged();
}

void AppText::setStyle(const TextStyle& style) {
  style_ = style;
  textChanged();
}

void AppText::setMaxLines(int lines) {
  maxLines_ = qMax(0, lines);
  setSizePolicy(QSizePolicy::Preferred, maxLines_ == 1 ? QSizePolicy::Fixed : QSizePolicy::Preferred);
  textChanged();
}

void AppText::setAlignment(Qt::Alignment alignment) {
  alignment_ = alignment;
  update();
}

void AppText::clearAlignment() {
  alignment_.reset();
  update();
}

void AppText::setTextDirection(Direction direction) {
  direction_ = direction;
  wholeWidth_.reset();
  update();
}

void AppText::setScaleDownToFit(bool on) {
  scaleDown_ = on;
  update();
  if (isVisible()) updateCutTip(this);
}

void AppText::setKeepsWordsWhole(bool on) {
  if (on == wordsWhole_) return;
  wordsWhole_ = on;
  updateGeometry();
}

qreal AppText::widestWordWidth() const {
  const bool rightToLeft = drawsRightToLeft(*this);
  return widestUnbreakableRun(drawnText(text_, rightToLeft), style_.font(),
                              rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
}

int AppText::wholeWidth() const {
  if (wholeWidth_) return *wholeWidth_;
  int narrowest = static_cast<int>(std::ceil(naturalWidth())) + 1;
  if (maxLines_ != 1) {
    // The fewer lines it may take, the wider it must be: the narrowest width that shows it whole
    // in its lines, found by halving between its widest word and its one line.
    int fits = narrowest;
    int low = static_cast<int>(std::ceil(widestWordWidth())) + 1;
    while (low < fits) {
      const int middle = low + (fits - low) / 2;
      if (fitsWholeAt(middle)) fits = middle;
      else low = middle + 1;
    }
    narrowest = fits;
  }
  wholeWidth_ = narrowest;
  return narrowest;
}

bool AppText::fitsWholeAt(qreal width) const {
  if (text_.isEmpty()) return true;
  if (maxLines_ == 1) return naturalWidth() <= width + 0.01;
  if (widestWordWidth() > width + 0.01) return false;
  bool elided = false;
  (void)layoutLines(width, style_.font(), &elided);
  return !elided;
}

void AppText::setHeading(bool heading) {
  heading_ = heading;
  setProperty("accessibleHeading", heading);
}

bool AppText::isRightToLeftText() const {
  switch (direction_) {
    case Direction::leftToRight: return false;
    case Direction::rightToLeft: return true;
    case Direction::inherit: break;
  }
  return layoutDirection() == Qt::RightToLeft;
}

Qt::Alignment AppText::effectiveHorizontalAlignment() const {
  if (!alignment_) return layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
  const Qt::Alignment h = *alignment_ & Qt::AlignHorizontal_Mask;
  if (h & Qt::AlignHCenter) return Qt::AlignHCenter;
  if (h & Qt::AlignJustify) return isRightToLeftText() ? Qt::AlignRight : Qt::AlignLeft;
  if (h & Qt::AlignAbsolute) return h & Qt::AlignRight ? Qt::AlignRight : Qt::AlignLeft;
  // Leading / trailing (AlignLeft / AlignRight without AlignAbsolute) are relative to the text.
  const bool leading = (h & Qt::AlignLeft) || h == 0;
  const bool rtl = isRightToLeftText();
  return leading != rtl ? Qt::AlignLeft : Qt::AlignRight;
}

qreal AppText::naturalWidth() const {
  QFont font = style_.font();
  const bool rightToLeft = drawsRightToLeft(*this);
  if (naturalWidth_ && naturalWidth_->rightToLeft == rightToLeft && naturalWidth_->font == font) {
    return naturalWidth_->width;
  }
  const qreal width = naturalWidthOf(*this, font);
  naturalWidth_ = NaturalWidth{std::move(font), rightToLeft, width};
  return width;
}

std::vector<AppText::Line> AppText::layoutLines(qreal width, const QFont& font, bool* elided) const {
  // In a right-to-left line a signed number keeps its minus in front of its digits.
  const bool rightToLeft = drawsRightToLeft(*this);
  for (const BrokenLines& kept : brokenLines_) {
    if (kept.width == width && kept.rightToLeft == rightToLeft && kept.font == font) {
      if (elided != nullptr) *elided = kept.elided;
      return kept.lines;
    }
  }
  constexpr size_t kKept = 4;
  if (brokenLines_.size() == kKept) brokenLines_.erase(brokenLines_.begin());
  BrokenLines& made = brokenLines_.emplace_back();
  made.width = width;
  made.font = font;
  made.rightToLeft = rightToLeft;
  made.lines = breakTextLines(drawnText(text_, rightToLeft), font, width, maxLines_,
                              rightToLeft ? Qt::RightToLeft : Qt::LeftToRight, &made.elided);
  // A separator where the line breaks between two facts parts nothing: it is left out.
  if (made.lines.size() > 1 && text_.contains(QChar(0x00B7))) {
    const QFontMetricsF metrics(font);
    for (std::size_t i = 0; i < made.lines.size(); ++i) {
      QString& line = made.lines[i].text;
      const bool cutEnd = i + 1 < made.lines.size() && dropSeparatorAtEdge(line, true);
      const bool cutStart = i > 0 && dropSeparatorAtEdge(line, false);
      if (cutEnd || cutStart) made.lines[i].width = metrics.horizontalAdvance(line);
    }
  }
  if (elided != nullptr) *elided = made.elided;
  return made.lines;
}

QFont AppText::paintFont(qreal width) const {
  QFont font = style_.font();
  if (!scaleDown_) return font;
  const qreal natural = naturalWidth();
  if (natural <= width || natural <= 0) return font;
  // A text's advance does not shrink in proportion to its font's size (sizes and glyphs snap to
  // whole pixels): a size scaled by the ratio alone can still be a little too wide, and the line
  // was then cut with an ellipsis ("٩٩٩٬٩٩٩٬٩٩٩٫٩٩ …"). The size is lowered until the line fits,
  // down to 30 % of the style's.
  const qreal smallest = font.pointSizeF() * 0.3;
  qreal size = qMax(smallest, font.pointSizeF() * width / natural);
  for (int attempt = 0; attempt < 8; ++attempt) {
    font.setPointSizeF(size);
    const qreal drawn = naturalWidthOf(*this, font);
    if (drawn <= width || size <= smallest) break;
    size = qMax(smallest, qMin(size - 0.25, size * width / drawn));
  }
  return font;
}

bool AppText::isElided() const {
  bool elided = false;
  (void)layoutLines(width(), paintFont(width()), &elided);
  return elided;
}

QStringList AppText::drawnLines() const {
  QStringList out;
  for (const Line& line : layoutLines(width(), paintFont(width()), nullptr)) out.append(line.text);
  return out;
}

QSize AppText::sizeHint() const {
  const int lineHeight = style_.lineHeightPixels();
  const int w = static_cast<int>(std::ceil(naturalWidth())) + 1;
  if (maxLines_ == 1) return {w, lineHeight};
  const int wrapped = qMax(qMin(w, 360), minimumSizeHint().width());
  return {wrapped, heightForWidth(wrapped)};
}

QSize AppText::minimumSizeHint() const {
  const int lineHeight = style_.lineHeightPixels();
  if (wordsWhole_ && !text_.isEmpty()) return {wholeWidth(), lineHeight};
  if (maxLines_ == 1) {
    const int ellipsis = static_cast<int>(std::ceil(QFontMetricsF(style_.font()).horizontalAdvance(kEllipsis)));
    return {text_.isEmpty() ? 0 : ellipsis, lineHeight};
  }
  return {0, lineHeight};
}

bool AppText::hasHeightForWidth() const { return maxLines_ != 1; }

int AppText::heightForWidth(int width) const {
  if (maxLines_ == 1) return style_.lineHeightPixels();
  const auto lines = layoutLines(qMax(1, width), style_.font(), nullptr);
  return static_cast<int>(lines.size()) * style_.lineHeightPixels();
}

void AppText::paintEvent(QPaintEvent*) {
  if (text_.isEmpty()) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  const qreal w = width();
  const QFont font = paintFont(w);
  const auto lines = layoutLines(w, font, nullptr);
  const QFontMetricsF fm(font);
  const qreal lineHeight = style_.lineHeightPixels();
  const qreal blockHeight = lineHeight * static_cast<qreal>(lines.size());
  qreal y = qMax<qreal>(0, (height() - blockHeight) / 2);
  const QColor color = style_.color.isValid() ? style_.color : palette().color(QPalette::WindowText);
  painter.setPen(isEnabled() ? color : palette().color(QPalette::Disabled, QPalette::WindowText));
  const Qt::Alignment h = effectiveHorizontalAlignment();
  for (const Line& line : lines) {
    QTextLayout layout(line.text, font);
    QTextOption option;
    option.setTextDirection(drawsRightToLeft(*this) ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const qreal lineWidth = fm.horizontalAdvance(line.text, option);
    QTextLine tl = layout.createLine();
    if (tl.isValid()) tl.setLineWidth(lineWidth + 0.5);
    layout.endLayout();
    qreal x = 0;
    if (h == Qt::AlignRight) x = w - lineWidth - 0.5;
    else if (h == Qt::AlignHCenter) x = (w - lineWidth) / 2;
    const qreal baselineOffset = (lineHeight - fm.height()) / 2;
    layout.draw(&painter, QPointF(x, y + baselineOffset));
    y += lineHeight;
  }
}

void AppText::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LayoutDirectionChange) wholeWidth_.reset();
  if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) update();
  QWidget::changeEvent(event);
}

LtrText::LtrText(const QString& text, std::optional<TextStyle> style, QWidget* parent)
    : AppText(text, style.value_or(AppTextStyles::body()).withTabularFigures(), parent) {
  setTextDirection(Direction::leftToRight);
  setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
}

AppTechnicalText::AppTechnicalText(const QString& text, std::optional<TextStyle> style, QWidget* parent)
    : AppText(text, style.value_or(AppTextStyles::body()).withTabularFigures(), parent) {
  setTextDirection(Direction::leftToRight);
  setMaxLines(1);
}

AppText* bidiIsolate(AppText* text) {
  text->setTextDirection(AppText::Direction::leftToRight);
  return text;
}

AppText* makeIsolatedFigureText(const QString& text, const TextStyle& style, QWidget* parent) {
  auto* figure = new AppText(text, style.withTabularFigures(), parent);
  figure->setTextDirection(AppText::Direction::leftToRight);
  figure->setMaxLines(1);
  return figure;
}

}  // namespace orvanta
