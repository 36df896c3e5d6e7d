/*
 * Paints a rail entry by hand: the background first, then the icon, then the label in the space
 * that is left. The checked state, set from outside, picks the background, the colour and the
 * weight of the text. The layout is mirrored for right-to-left.
 */
#include "features/settings/presentation/widgets/settings_rail_item.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/nav_drawer_parts.h"

#include <QPainter>

namespace orvanta {

SettingsRailItem::SettingsRailItem(AppIcon icon, const QString& label, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
  setText(label);
  setAccessibleName(label);
  setCheckable(true);
  setCursor(Qt::PointingHandCursor);
  // Reached with the Tab key; a click does not move the focus here.
  setFocusPolicy(Qt::TabFocus);
  // Has Qt repaint the item when the pointer enters or leaves, so that underMouse() is up to date
  // in the painting.
  setAttribute(Qt::WA_Hover);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setMinimumHeight(44);
}

void SettingsRailItem::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const QRectF r = QRectF(rect()).adjusted(8, 2, -8, -2);
  paintNavRowGround(painter, r, isChecked(), underMouse(), hasFocus());
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  const QColor color = isChecked() ? AppColors::textPrimary : AppColors::textSecondary;
  const qreal iconSize = 20;
  const QRectF iconRect(rtl ? r.right() - 10 - iconSize : r.left() + 10, (height() - iconSize) / 2, iconSize, iconSize);
  AppIcons::paint(painter, iconRect, icon_, color, iconSize);
  const TextStyle style = AppTextStyles::body().withWeight(isChecked() ? 700 : 500).withColor(color);
  painter.setFont(style.font());
  painter.setPen(color);
  // At 240 wide, `r` runs from 8 to 232. Left to right, the icon takes 18 to 38 and the text 48 to
  // 224; right to left, the icon takes 202 to 222 and the text 16 to 192. Both give the text 176.
  const QRectF textRect = rtl ? QRectF(r.left() + 8, 0, iconRect.left() - 10 - (r.left() + 8), height())
                              : QRectF(iconRect.right() + 10, 0, r.right() - 8 - iconRect.right() - 10, height());
  const QString shown = painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(textRect.width()));
  // AlignAbsolute keeps Qt from swapping left and right again in a right-to-left layout, since the
  // side is already chosen here.
  painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignAbsolute | (rtl ? Qt::AlignRight : Qt::AlignLeft), shown);
}

}  // namespace orvanta
