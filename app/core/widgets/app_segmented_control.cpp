/*
 * Shows a row of choices of which one is highlighted, and reports clicks on them. The control
 * builds one button per segment at construction and keeps segments and buttons in two lists that
 * share their indexes. A click only runs the callback with the segment's value; the highlight
 * moves when setSelected is called, which compares the new value with each segment and tells each
 * button the result. The buttons work out their colours from selection, hover and focus at paint
 * time.
 */
#include "core/widgets/app_segmented_control.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/theme/app_theme.h"
#include "core/widgets/compact_card.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace orvanta {

AppSegmentedControl::AppSegmentedControl(QList<AppSegment> segments, QVariant selected,
                                         std::function<void(const QVariant&)> onChanged, AppSegmentedLevel level,
                                         QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), selected_(std::move(selected)),
      onChanged_(std::move(onChanged)), level_(level) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(2, 2, 2, 2);
  row->setSpacing(0);
  for (qsizetype i = 0; i < segments_.size(); ++i) {
    auto* button = new AppSegmentButton(segments_[i].label, level_, this);
    button->setObjectName(QStringLiteral("segment-%1").arg(i));
    // Copied into the handler, so that a click depends neither on the loop index nor on the list.
    const QVariant value = segments_[i].value;
    connect(button, &QAbstractButton::clicked, this, [this, value] {
      if (onChanged_) onChanged_(value);
    });
    row->addWidget(button);
    buttons_.append(button);
  }
  setSelected(selected_);
}

void AppSegmentedControl::setSelected(const QVariant& selected) {
  selected_ = selected;
  for (qsizetype i = 0; i < buttons_.size(); ++i) {
    // An invalid QVariant selects nothing, even if a segment holds an invalid value itself.
    // Segments with equal values light up together.
    buttons_[i]->setSelected(selected_.isValid() && segments_[i].value == selected_);
  }
}

void AppSegmentedControl::paintEvent(QPaintEvent*) { paintPanel(this, 6, AppColors::surfaceMuted); }

AppSegmentButton::AppSegmentButton(const QString& label, AppSegmentedLevel level, QWidget* parent)
    : QAbstractButton(parent), level_(level) {
  setText(label);
  setAccessibleName(label);
  setFocusPolicy(Qt::TabFocus);
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppSegmentButton::setSelected(bool selected) {
  selected_ = selected;
  setCheckable(true);
  setChecked(selected);  // announces the selected state
  update();
}

ControlColors AppSegmentButton::appearance() const {
  using namespace AppColors;
  ControlColors c;
  if (selected_ && level_ == AppSegmentedLevel::primary) c = {ink, white, Qt::transparent, 0};
  else if (selected_) c = {white, accent, accent, 1};
  else c = {hovered_ ? surfaceHover : QColor(Qt::transparent), textSecondary, Qt::transparent, 0};
  // Applied last, because focus replaces whatever border the selection chose.
  if (hasFocus()) {
    c.border = accent;
    c.borderWidth = AppTheme::kFocusBorderWidth;
  }
  return c;
}

QSize AppSegmentButton::sizeHint() const {
  // Measured at weight 700 even though an unselected label is painted at 600, so the width stays
  // the same when the selection moves. A label 41.3 wide is rounded up to 42 and gives 42 + 24 =
  // 66 at the primary level, 42 + 16 = 58 at the secondary one.
  const QFontMetricsF fm(AppTextStyles::label().withWeight(700).font());
  const int side = level_ == AppSegmentedLevel::primary ? 12 : 8;
  return {static_cast<int>(std::ceil(fm.horizontalAdvance(text()))) + 2 * side, 28};
}

void AppSegmentButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const ControlColors c = appearance();
  AppTheme::paintFrame(painter, QRectF(rect()), 4, c);
  painter.setFont(AppTextStyles::label().withWeight(selected_ ? 700 : 600).font());
  painter.setPen(c.foreground);
  painter.drawText(rect(), Qt::AlignCenter, text());
}

void AppSegmentButton::enterEvent(QEnterEvent* event) {
  hovered_ = true;
  update();
  QAbstractButton::enterEvent(event);
}

void AppSegmentButton::leaveEvent(QEvent* event) {
  hovered_ = false;
  update();
  QAbstractButton::leaveEvent(event);
}

}  // namespace orvanta
