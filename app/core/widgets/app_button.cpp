/*
 * Draws three kinds of themed push control: a labelled button with its pill variant, a round icon
 * button and a selectable chip. Setters store state and ask for a repaint, adding updateGeometry()
 * where the preferred size depends on the value. At paint time the stored flags and Qt's enabled,
 * down and focus states are turned into colours, and static paint functions draw the button and
 * icon faces from their arguments alone, so other painters can reuse them. Measuring and drawing
 * of a button face share one font helper and must stay in step, or labels would be elided at their
 * preferred size.
 */
#include "core/widgets/app_button.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/utils/bidi_numbers.h"
#include "core/widgets/feedback.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace orvanta {

AppButton::AppButton(const QString& text, ButtonKind kind, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
  setText(text);
  // Tab moves focus here but a mouse click does not, so clicking leaves the focus, and its ring,
  // where it was.
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  setAttribute(Qt::WA_Hover);
  // Connected once; the lambda reads action_ at click time, so setOnPressed can swap the action
  // without reconnecting.
  connect(this, &QAbstractButton::clicked, this, [this] {
    if (action_) action_();
  });
}

void AppButton::setKind(ButtonKind kind) {
  kind_ = kind;
  update();
}

void AppButton::setDestructive(bool destructive) {
  destructive_ = destructive;
  update();
}

void AppButton::setAppIcon(AppIcon icon) {
  icon_ = icon;
  updateGeometry();
  update();
}

void AppButton::setOnPressed(std::function<void()> action) {
  action_ = std::move(action);
  // This overrides an earlier setEnabled() call in both directions: a non-empty action enables the
  // button again.
  setEnabled(static_cast<bool>(action_));
}

void AppButton::setBusy(bool busy) {
  // A repeated call must stop here, since a second setBusy(true) would put another spinner over
  // the first and lose the pointer to it.
  if (busy == isBusy()) return;
  if (busy) {
    // The spinner leaves at least 4 above and below: height 36 gives 16, while height 20 gives 12.
    const int size = qMin(16, metrics_.height - 8);
    auto* spinner = new Spinner(size, 2, this);
    spinner->setColor(Qt::white);
    spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    busy_ = spinner;
    busy_->move((width() - size) / 2, (height() - size) / 2);
    // A child created after its parent is already visible stays hidden until shown explicitly.
    busy_->show();
  } else {
    delete busy_;
    busy_ = nullptr;
  }
  update();
}

void AppButton::resizeEvent(QResizeEvent* event) {
  // The spinner is in no layout, so it has to be centred again by hand on each resize.
  if (busy_) busy_->move((width() - busy_->width()) / 2, (height() - busy_->height()) / 2);
  QAbstractButton::resizeEvent(event);
}

void AppButton::setMetrics(const Metrics& metrics) {
  metrics_ = metrics;
  updateGeometry();
  update();
}

namespace {

QFont faceFont(const AppButton::Metrics& metrics) {
  return TextStyle{metrics.fontSize, metrics.fontWeight, 1.3, {}, false}.font();
}

}  // namespace

QFont AppButton::labelFont() const { return faceFont(metrics_); }

ControlState AppButton::controlState() const {
  // A busy button is off but keeps its own colours, so its white spinner stays readable.
  if (busy_) return {true, false, false, false};
  return {isEnabled(), hovered_, isDown(), hasFocus()};
}

ControlColors AppButton::appearance() const { return AppTheme::buttonColors(kind_, controlState(), destructive_); }

// Computes the preferred size from the shaped label, icon, gap and padding. With default metrics,
// a label 50.3 wide and an icon: 50.3 + 32 + 18 + 6 = 106.3, rounded up to 107 so the fraction
// does not cost the label its last letters. The gap counts only when there is both an icon and
// text.
QSize AppButton::faceSize(const QString& text, AppIcon icon, const Metrics& metrics, bool rtl) {
  const QFontMetricsF fm(faceFont(metrics));
  qreal w = fm.horizontalAdvance(drawnText(text, rtl)) + 2 * metrics.sidePadding;
  if (!icon.isNull()) w += metrics.iconSize + (text.isEmpty() ? 0 : metrics.iconGap);
  return {static_cast<int>(std::ceil(w)), metrics.height};
}

QSize AppButton::sizeHint() const { return faceSize(text(), icon_, metrics_, layoutDirection() == Qt::RightToLeft); }

// Leaves no room for the full label, which paintFace elides when space runs out: with default
// metrics 44 wide without an icon, 50 with one.
QSize AppButton::minimumSizeHint() const {
  int w = 2 * metrics_.sidePadding + (icon_.isNull() ? 12 : metrics_.iconSize);
  return {w, metrics_.height};
}

void AppButton::paintFace(QPainter& painter, const QRectF& box, const QString& text, AppIcon icon,
                          const Metrics& metrics, const ControlColors& colors, bool rtl) {
  AppTheme::paintFrame(painter, box, metrics.radius, colors);
  const QFont font = faceFont(metrics);
  const QFontMetricsF fm(font);
  const qreal available = box.width() - 2.0 * metrics.sidePadding;
  const qreal iconPart = icon.isNull() ? 0 : metrics.iconSize + (text.isEmpty() ? 0 : metrics.iconGap);
  // The icon keeps its size and the label gives way. In a box 100 wide with default metrics, 68
  // lies inside the padding and the icon part takes 24, leaving 44 for the label. The clamp keeps
  // a very narrow box from passing a negative width.
  const QString label = fm.elidedText(drawnText(text, rtl), Qt::ElideRight, qMax<qreal>(0, available - iconPart));
  const qreal contentWidth = iconPart + fm.horizontalAdvance(label);
  // Content is centred; the icon comes first in reading order.
  const qreal start = box.left() + (box.width() - contentWidth) / 2;
  const qreal h = box.height();
  if (!icon.isNull()) {
    // With a box 100 wide and a label of 40, the content is 64 and starts at 18. Left to right the
    // icon is at 18 and the text at 42; right to left the text is at 18 and the icon at 64.
    const qreal x = rtl ? start + contentWidth - metrics.iconSize : start;
    AppIcons::paint(painter, QRectF(x, box.top() + (h - metrics.iconSize) / 2, metrics.iconSize, metrics.iconSize),
                    icon, colors.foreground, metrics.iconSize);
  }
  painter.setFont(font);
  painter.setPen(colors.foreground);
  const qreal textX = rtl ? start : start + iconPart;
  painter.drawText(QRectF(textX, box.top(), fm.horizontalAdvance(label) + 1, h), Qt::AlignVCenter | Qt::AlignHCenter,
                   label);
}

void AppButton::paintContent(QPainter& painter, const ControlColors& colors) {
  // Only the frame is drawn here; the spinner is a child widget and paints itself on top.
  if (busy_) {
    AppTheme::paintFrame(painter, QRectF(rect()), metrics_.radius, colors);
    return;
  }
  paintFace(painter, QRectF(rect()), text(), icon_, metrics_, colors, layoutDirection() == Qt::RightToLeft);
}

void AppButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintContent(painter, appearance());
}

void AppButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AppButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

void AppButton::focusInEvent(QFocusEvent* event) {
  update();
  QAbstractButton::focusInEvent(event);
}

void AppButton::focusOutEvent(QFocusEvent* event) {
  update();
  QAbstractButton::focusOutEvent(event);
}

ActionPill::ActionPill(const QString& label, std::function<void()> onPressed, AppIcon icon,
                       ActionPillVariant variant, QWidget* parent)
    : AppButton(label, variant == ActionPillVariant::primary ? ButtonKind::filled : ButtonKind::outlined, parent),
      variant_(variant) {
  // In field order: height, side padding, radius, icon size, icon gap, font size, weight.
  setMetrics({28, 12, 6, 16, 4, 12, 700});
  setAppIcon(icon);
  // Runs even for an empty action, which is what disables a pill built without one.
  setOnPressed(std::move(onPressed));
}

// Keeps variant_ and the inherited kind in step; calling setKind directly on a pill would change
// its look but not variant().
void ActionPill::setVariant(ActionPillVariant variant) {
  variant_ = variant;
  setKind(variant == ActionPillVariant::primary ? ButtonKind::filled : ButtonKind::outlined);
}

AppIconButton::AppIconButton(AppIcon icon, const QString& tooltip, QWidget* parent, int iconSize)
    : QAbstractButton(parent), icon_(icon), iconSize_(iconSize), color_(AppColors::textSecondary) {
  setToolTip(tooltip);
  // There is no text for a screen reader to read, so the tooltip doubles as the accessible name.
  setAccessibleName(tooltip);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppIconButton::setIconColor(const QColor& color) {
  color_ = color;
  update();
}

// Leaves 6 around the icon on each side: an icon of 20 gives a 32 square.
QSize AppIconButton::sizeHint() const { return {iconSize_ + 12, iconSize_ + 12}; }

void AppIconButton::paint(QPainter& painter, const QRectF& box, AppIcon icon, const QColor& color, int iconSize,
                          Look look) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // Half of the 1.5-wide focus ring falls outside the ellipse it follows, so an inset of 0.75
  // keeps the stroke within the box.
  const QRectF r = box.adjusted(0.75, 0.75, -0.75, -0.75);
  // A disabled button gets no hover disc, but the focus ring below does not depend on the enabled
  // flag.
  if (look.enabled && (look.hovered || look.down)) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::surfaceHover);
    painter.drawEllipse(r);
  }
  if (look.focused) {
    painter.setPen(QPen(AppColors::accent, AppTheme::kFocusBorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(r);
  }
  AppIcons::paint(painter, box, icon, look.enabled ? color : AppColors::textMuted, iconSize);
  painter.restore();
}

void AppIconButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paint(painter, QRectF(rect()), icon_, color_, iconSize_, {isEnabled(), hovered_, isDown(), hasFocus()});
}

void AppIconButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AppIconButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

AppChoiceChip::AppChoiceChip(const QString& label, QWidget* parent) : QAbstractButton(parent) {
  setText(label);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The chip is not checkable, so a click does not select it; whoever handles the click calls this.
void AppChoiceChip::setSelected(bool selected) {
  selected_ = selected;
  setAccessibleDescription(selected ? QStringLiteral("selected") : QString());
  update();
}

ControlColors AppChoiceChip::appearance() const {
  using namespace AppColors;
  ControlColors c;
  if (selected_) c = {isEnabled() ? ink : surfaceHover, isEnabled() ? white : textMuted, Qt::transparent, 0};
  else c = {hovered_ && isEnabled() ? surfaceHover : white, isEnabled() ? textPrimary : textMuted,
            isEnabled() ? outline : hairline, 1};
  // Focus replaces just the border, keeping the background and text colours chosen above.
  if (hasFocus()) c = {c.background, c.foreground, accent, AppTheme::kFocusBorderWidth};
  return c;
}

namespace {
constexpr int kChipIconSize = 16;
constexpr int kChipIconGap = 6;
}  // namespace

void AppChoiceChip::setAppIcon(AppIcon icon) {
  icon_ = icon;
  updateGeometry();
  update();
}

QSize AppChoiceChip::sizeHint() const {
  const QFontMetricsF fm(AppTextStyles::label().font());
  const int iconPart = icon_.isNull() ? 0 : kChipIconSize + kChipIconGap;
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 24 + iconPart, 30};
}

void AppChoiceChip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ControlColors c = appearance();
  AppTheme::paintFrame(painter, QRectF(rect()), 8, c);
  const QFont font = AppTextStyles::label().withWeight(selected_ ? 700 : 600).font();
  painter.setFont(font);
  painter.setPen(c.foreground);
  if (icon_.isNull()) {
    painter.drawText(rect(), Qt::AlignCenter, text());
    return;
  }
  // Icon and label centred together, the icon first in reading order.
  const qreal labelWidth = QFontMetricsF(font).horizontalAdvance(text());
  const qreal contentWidth = kChipIconSize + kChipIconGap + labelWidth;
  // At width 87 with a label of 41, the content is 63 and starts at 12: left to right the icon
  // sits at 12 and the text at 34, right to left the text at 12 and the icon at 59.
  const qreal start = (width() - contentWidth) / 2;
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const qreal iconX = rtl ? start + contentWidth - kChipIconSize : start;
  AppIcons::paint(painter, QRectF(iconX, (height() - kChipIconSize) / 2.0, kChipIconSize, kChipIconSize), icon_,
                  c.foreground, kChipIconSize);
  // Set again so the label does not depend on the font and pen the icon painting leaves behind.
  painter.setFont(font);
  painter.setPen(c.foreground);
  const qreal textX = rtl ? start : start + kChipIconSize + kChipIconGap;
  painter.drawText(QRectF(textX, 0, labelWidth + 1, height()), Qt::AlignVCenter | Qt::AlignHCenter, text());
}

void AppChoiceChip::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AppChoiceChip::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace orvanta
