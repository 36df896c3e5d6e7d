/*
 * Places an icon and label in a row and draws the label on one line, for widgets that paint their
 * own rows.
 */
#include "core/widgets/painted_label.h"

#include "core/utils/bidi_numbers.h"

#include <QFontMetricsF>
#include <QPainter>

namespace orvanta {

IconLabelGeometry iconLabelGeometry(const QRectF& row, bool rightToLeft, qreal iconSize, qreal gap, qreal endReserve) {
  const qreal iconTop = row.top() + (row.height() - iconSize) / 2;
  // Clamped at 0, so a row too narrow for its icon, gap and reserve gets an empty label, not a
  // negative width.
  const qreal labelWidth = qMax<qreal>(0, row.width() - iconSize - gap - endReserve);
  if (rightToLeft) {
    const QRectF icon(row.right() - iconSize, iconTop, iconSize, iconSize);
    return {icon, QRectF(icon.left() - gap - labelWidth, row.top(), labelWidth, row.height())};
  }
  const QRectF icon(row.left(), iconTop, iconSize, iconSize);
  return {icon, QRectF(icon.right() + gap, row.top(), labelWidth, row.height())};
}

QRectF drawLeadingText(QPainter& painter, const QRectF& rect, const QString& text) {
  const bool rtl = painter.layoutDirection() == Qt::RightToLeft;
  // AlignAbsolute stops Qt from swapping left and right again in a right-to-left painter.
  const int flags = Qt::AlignAbsolute | Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::TextSingleLine;
  const QString shown =
      QFontMetricsF(painter.font()).elidedText(drawnText(text, rtl), Qt::ElideRight, rect.width());
  QRectF drawn;
  painter.drawText(rect, flags, shown, &drawn);
  // The bounds of the shortened text, not the whole rect.
  return drawn;
}

}  // namespace orvanta
