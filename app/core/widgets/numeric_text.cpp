/*
 * Measures and paints amounts, and sets up text widgets for numbers and dates, so that figures
 * read left to right in either layout direction. For AppMoneyText, sizeHint() gives the natural
 * width, fitScale() compares it with the current width, and both paintEvent and updateCutTip work
 * from that scale. Changes to the money, the suffix or the size therefore refresh the tooltip too.
 * The number and date widgets only choose a text, style and direction and leave the painting to
 * AppText.
 */
#include "core/widgets/numeric_text.h"

#include "core/theme/app_colors.h"
#include "core/utils/arabic_format.h"
#include "core/widgets/dense_list_view.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>
#include <QTextLayout>

#include <cmath>

namespace orvanta {

namespace {

// Shared by the widget and moneyListPart, so an amount without a given style looks the same in
// both.
TextStyle defaultFigureStyle() { return TextStyle{16, 700, 1.3, AppColors::textPrimary, true}; }

// Takes the direction explicitly so that text is measured the way drawLine lays it out.
qreal advance(const QString& text, const QFont& font, Qt::LayoutDirection direction) {
  QTextOption option;
  option.setTextDirection(direction);
  return QFontMetricsF(font).horizontalAdvance(text, option);
}

// x is the left edge of the text in both directions. The direction is set on the layout itself, so
// the painter's own direction does not reorder the digits.
void drawLine(QPainter& painter, const QString& text, const QFont& font, Qt::LayoutDirection direction, qreal x,
              qreal baseline) {
  QTextLayout layout(text, font);
  QTextOption option;
  option.setTextDirection(direction);
  option.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  const qreal width = advance(text, font, direction);
  if (line.isValid()) line.setLineWidth(width + 0.5);
  layout.endLayout();
  // The layout is drawn from its top, so the ascent is taken off the baseline: at baseline 20,
  // ascents of 15 and 13 start at 5 and 7. This lines up the amount with its smaller suffix.
  if (line.isValid()) layout.draw(&painter, QPointF(x, baseline - line.ascent()));
}

}  // namespace

AppMoneyText::AppMoneyText(Money money, std::optional<TextStyle> style, const QString& suffix, QWidget* parent)
    : QWidget(parent), money_(money), style_(style.value_or(defaultFigureStyle()).withTabularFigures()), suffix_(suffix) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAccessibleName(text());
  // Clicks pass to whatever lies beneath; updateCutTip lifts this while a tooltip is needed.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppMoneyText::setMoney(Money money) {
  money_ = money;
  setAccessibleName(text());
  updateGeometry();
  update();
  // Called directly because a new amount may leave the width as it was, and then no resize event
  // would refresh the tooltip.
  updateCutTip();
}

void AppMoneyText::setSuffix(const QString& suffix) {
  suffix_ = suffix;
  setAccessibleName(text());
  updateGeometry();
  update();
  updateCutTip();
}

QString AppMoneyText::amountText() const { return formatMoney(money_); }

QString AppMoneyText::text() const {
  return suffix_.isEmpty() ? amountText() : amountText() + QLatin1Char(' ') + suffix_;
}

TextStyle AppMoneyText::suffixStyle() const {
  // A style without a positive size counts as 14; the default 16 gives a suffix of 13.6.
  const qreal base = style_.size > 0 ? style_.size : 14;
  return style_.withSize(base * 0.85);
}

QSize AppMoneyText::sizeHint() const {
  const QFont amountFont = style_.font();
  qreal w = advance(amountText(), amountFont, Qt::LeftToRight);
  if (!suffix_.isEmpty()) {
    const QFont suffixFont = suffixStyle().font();
    w += QFontMetricsF(suffixFont).horizontalAdvance(QLatin1Char(' ')) + advance(suffix_, suffixFont, layoutDirection());
  }
  // Rounded up with one pixel to spare: 80.3 becomes 82. fitScale and updateCutTip take that pixel
  // off again, so the two must change together.
  return {static_cast<int>(std::ceil(w)) + 1, style_.lineHeightPixels()};
}

// The small width lets a layout squeeze the amount below its natural size, which is when the
// scaling comes into play.
QSize AppMoneyText::minimumSizeHint() const { return {16, style_.lineHeightPixels()}; }

// With a natural width of 100, a width of 80 gives 0.8, while 50 gives 0.6 because the scale stops
// at kSmallestScale. A widget with no width yet reports 1.
qreal AppMoneyText::fitScale() const {
  const qreal natural = sizeHint().width() - 1;
  if (natural <= width() || natural <= 0 || width() <= 0) return 1;
  return qMax(kSmallestScale, width() / natural);
}

void AppMoneyText::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  updateCutTip();
}

void AppMoneyText::updateCutTip() {
  // Past the smallest scale the amount is cut: its whole reading stays one hover away.
  const bool cut = width() > 0 && fitScale() <= kSmallestScale && sizeHint().width() - 1 > width() / kSmallestScale;
  setToolTip(cut ? text() : QString());
  // A widget transparent to the mouse gets no hover, so its tooltip could not appear.
  setAttribute(Qt::WA_TransparentForMouseEvents, !cut);
}

void AppMoneyText::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setPen(style_.color.isValid() ? style_.color : palette().color(QPalette::WindowText));
  // A figure that does not fit is drawn smaller rather than cut through its digits.
  const qreal scale = fitScale();
  QFont amountFont = style_.font();
  QFont suffixFont = suffixStyle().font();
  if (scale < 1) {
    amountFont.setPointSizeF(amountFont.pointSizeF() * scale);
    suffixFont.setPointSizeF(suffixFont.pointSizeF() * scale);
  }
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QFontMetricsF amountMetrics(amountFont);
  // Centres the amount's line in the height; the suffix is drawn on the same baseline.
  const qreal baseline = (height() - amountMetrics.height()) / 2 + amountMetrics.ascent();
  QString amount = amountText();
  const qreal space = suffix_.isEmpty() ? 0 : QFontMetricsF(suffixFont).horizontalAdvance(QLatin1Char(' '));
  const qreal suffixWidth = suffix_.isEmpty() ? 0 : advance(suffix_, suffixFont, layoutDirection());
  qreal amountWidth = advance(amount, amountFont, Qt::LeftToRight);
  const qreal available = width();
  if (amountWidth + space + suffixWidth > available) {
    // Even at the smallest scale it does not fit: cut the amount (its tooltip holds it whole)
    // and keep the currency readable.
    amount = amountMetrics.elidedText(amount, Qt::ElideRight, qMax<qreal>(0, available - space - suffixWidth));
    // Measured again because the suffix is placed from the width of the shortened amount.
    amountWidth = advance(amount, amountFont, Qt::LeftToRight);
  }
  const qreal total = amountWidth + space + suffixWidth;
  // The amount comes first in reading order, at the start edge.
  if (rtl) {
    // In a width of 200 with an amount of 80, a space of 4 and a suffix of 16, the amount starts
    // at 120 and the suffix covers 100 to 116, leaving the space between them.
    const qreal right = available;
    drawLine(painter, amount, amountFont, Qt::LeftToRight, right - amountWidth, baseline);
    if (!suffix_.isEmpty()) {
      painter.setFont(suffixFont);
      drawLine(painter, suffix_, suffixFont, Qt::RightToLeft, right - total, baseline);
    }
  } else {
    drawLine(painter, amount, amountFont, Qt::LeftToRight, 0, baseline);
    if (!suffix_.isEmpty()) drawLine(painter, suffix_, suffixFont, Qt::LeftToRight, amountWidth + space, baseline);
  }
}

AppNumberText::AppNumberText(const QString& text, std::optional<TextStyle> style, QWidget* parent)
    : AppText(text, style.value_or(AppTextStyles::body()).withTabularFigures(), parent) {
  setTextDirection(Direction::leftToRight);
  setMaxLines(1);
}

bool AppDateText::isFigureForm(AppDateKind kind, bool twelveHour) {
  switch (kind) {
    case AppDateKind::date: return true;
    case AppDateKind::time:
    case AppDateKind::dateTime: return !twelveHour;
    case AppDateKind::monthYear: return false;
  }
  return false;
}

// Static because the constructor needs the text for its base class before kind_ and twelveHour_
// are set.
QString AppDateText::textFor(const DateTime& value, AppDateKind kind, bool twelveHour) {
  switch (kind) {
    case AppDateKind::date: return formatDate(value);
    case AppDateKind::time: return formatTime(value, twelveHour);
    case AppDateKind::dateTime: return formatDateTime(value, twelveHour);
    case AppDateKind::monthYear: return formatMonthYear(value);
  }
  return {};
}

AppDateText::AppDateText(const DateTime& value, AppDateKind kind, bool twelveHour, std::optional<TextStyle> style,
                         QWidget* parent)
    : AppText(textFor(value, kind, twelveHour),
              style.value_or(TextStyle{14, 400, 1.45, AppColors::textPrimary, false}).withTabularFigures(), parent),
      kind_(kind), twelveHour_(twelveHour) {
  setMaxLines(1);
  setTextDirection(isFigureForm(kind, twelveHour) ? Direction::leftToRight : Direction::inherit);
}

// Kind and clock stay as constructed, so the text direction chosen there still holds.
void AppDateText::setValue(const DateTime& value) { setText(textFor(value, kind_, twelveHour_)); }

ListPart moneyListPart(const QString& key, Money money, std::optional<TextStyle> style, const QString& suffix) {
  const TextStyle figure = style.value_or(defaultFigureStyle()).withTabularFigures();
  ListPart part = ListPart::label(key, formatMoney(money), figure);
  part.suffix = suffix;
  // Repeats the rule of AppMoneyText::suffixStyle, including the fallback of 14; change both
  // together to keep list rows and widgets alike.
  part.suffixStyle = figure.withSize((figure.size > 0 ? figure.size : 14) * 0.85);
  return part;
}

}  // namespace orvanta
