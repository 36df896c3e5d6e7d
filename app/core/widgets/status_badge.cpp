/*
 * Draws small coloured labels and dots whose colours come from one tone table. The badge's
 * measuring and painting are static functions, so other painting code can draw the same badge
 * without a widget; the widget calls them with its own state and keeps the rectangles of its last
 * paint. sizeFor and paint rely on the same padding and dot space, so a change to one needs the
 * other.
 */
#include "core/widgets/status_badge.h"

#include "core/utils/bidi_numbers.h"

#include "core/widgets/painted_label.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>
#include <tuple>

namespace orvanta {

namespace {
// The 12 and 1.3 are repeated in sizeFor's height, so change them together.
TextStyle badgeStyle(const QColor& color) { return {12, 700, 1.3, color, false}; }
}  // namespace

StatusToneColors colorsOf(StatusTone tone) {
  using namespace AppColors;
  switch (tone) {
    case StatusTone::neutral: return {surfaceMuted, textSecondary, textMuted};
    case StatusTone::success: return {successTint, success, success};
    case StatusTone::warning: return {warningTint, warningText, warning};
    case StatusTone::error: return {dangerTint, danger, danger};
    case StatusTone::info: return {infoTint, accent, accent};
    case StatusTone::accent: return {withOpacity(accent, 0.14), accent, accent};
  }
  // Reached only by a value outside the enumerators; it gets the neutral colours.
  return {surfaceMuted, textSecondary, textMuted};
}

StatusBadge::StatusBadge(const QString& label, StatusTone tone, bool showDot, QWidget* parent)
    : QWidget(parent), label_(label), tone_(tone), showDot_(showDot) {
  setAccessibleName(label);
  setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void StatusBadge::setLabel(const QString& label) {
  label_ = label;
  setAccessibleName(label);
  updateGeometry();
  update();
}

// The tone does not affect the size, so unlike setLabel this only repaints.
void StatusBadge::setTone(StatusTone tone) {
  tone_ = tone;
  update();
}

QSize StatusBadge::sizeFor(const QString& label, bool showDot, bool rightToLeft) {
  const QFontMetricsF fm(badgeStyle({}).font());
  // 16 is the 8 units of padding on each side, 12 the dot and its gap: a 40.3 wide text with a dot
  // gives 68.3, rounded up to 69. The height is 16 + 6 = 22.
  const qreal w = 16 + fm.horizontalAdvance(drawnText(label, rightToLeft)) + (showDot ? 12 : 0);
  return {static_cast<int>(std::ceil(w)), qMax(22, static_cast<int>(std::ceil(12 * 1.3)) + 6)};
}

QSize StatusBadge::sizeHint() const { return sizeFor(label_, showDot_, layoutDirection() == Qt::RightToLeft); }

// Leaves 12 units for the label: 28 wide without a dot, 40 with one.
QSize StatusBadge::minimumSizeHint() const { return {16 + (showDot_ ? 12 : 0) + 12, sizeHint().height()}; }

std::pair<QRectF, QRectF> StatusBadge::paint(QPainter& painter, const QRectF& box, const QString& label,
                                             StatusTone tone, bool showDot, bool rightToLeft) {
  const StatusToneColors c = colorsOf(tone);
  // The painter is the caller's, so its pen, font and direction are put back at the end.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.background);
  painter.drawRoundedRect(box, 4, 4);
  const QRectF inner = box.adjusted(8, 0, -8, 0);
  QRectF area = inner;
  QRectF dot;
  if (showDot) {
    const IconLabelGeometry g = iconLabelGeometry(inner, rightToLeft, 6, 6);
    painter.setBrush(c.dot);
    painter.drawEllipse(g.icon);
    dot = g.icon;
    area = g.label;
  }
  painter.setFont(badgeStyle(c.text).font());
  painter.setPen(c.text);
  painter.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
  const QRectF text = drawLeadingText(painter, area, label);
  painter.restore();
  return {dot, text};
}

void StatusBadge::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  std::tie(dotRect_, labelRect_) =
      paint(painter, QRectF(rect()), label_, tone_, showDot_, layoutDirection() == Qt::RightToLeft);
}

StatusDot::StatusDot(StatusTone tone, int size, QWidget* parent) : StatusDot(colorsOf(tone).dot, size, parent) {}

StatusDot::StatusDot(const QColor& color, int size, QWidget* parent) : QWidget(parent), color_(color) {
  setFixedSize(size, size);
  // Clicks pass through to the widget beneath.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void StatusDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawEllipse(QRectF(rect()));
}

}  // namespace orvanta
