#include "core/widgets/status_badge.h"

#include "core/utils/bidi_numbers.h"

#include "core/widgets/painted_label.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvanta {

namespace {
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

void StatusBadge::setTone(StatusTone tone) {
  tone_ = tone;
  update();
}

QSize StatusBadge::sizeHint() const {
  const QFontMetricsF fm(badgeStyle({}).font());
  const qreal w = 16 + fm.horizontalAdvance(drawnText(label_, layoutDirection() == Qt::RightToLeft)) + (showDot_ ? 12 : 0);
  return {static_cast<int>(std::ceil(w)), qMax(22, static_cast<int>(std::ceil(12 * 1.3)) + 6)};
}

QSize StatusBadge::minimumSizeHint() const { return {16 + (showDot_ ? 12 : 0) + 12, sizeHint().height()}; }

void StatusBadge::paintEvent(QPaintEvent*) {
  const StatusToneColors c = colorsOf(tone_);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(c.background);
  painter.drawRoundedRect(QRectF(rect()), 4, 4);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QRectF inner(8, 0, width() - 16, height());
  QRectF area = inner;
  dotRect_ = {};
  if (showDot_) {
    const IconLabelGeometry g = iconLabelGeometry(inner, rtl, 6, 6);
    painter.setBrush(c.dot);
    painter.drawEllipse(g.icon);
    dotRect_ = g.icon;
    area = g.label;
  }
  painter.setFont(badgeStyle(c.text).font());
  painter.setPen(c.text);
  labelRect_ = drawLeadingText(painter, area, label_);
}

StatusDot::StatusDot(StatusTone tone, int size, QWidget* parent) : StatusDot(colorsOf(tone).dot, size, parent) {}

StatusDot::StatusDot(const QColor& color, int size, QWidget* parent) : QWidget(parent), color_(color) {
  setFixedSize(size, size);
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
