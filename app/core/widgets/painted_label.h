#pragma once

#include <QRectF>
#include <QString>

class QPainter;

namespace orvanta {

// Where an icon and the label after it sit along a row painted by hand: the icon at the row's
// leading edge (the right one when `rightToLeft`), then `gap`, then the label up to `endReserve`
// before the trailing edge.
struct IconLabelGeometry {
  QRectF icon;
  QRectF label;
};
[[nodiscard]] IconLabelGeometry iconLabelGeometry(const QRectF& row, bool rightToLeft, qreal iconSize, qreal gap,
                                                  qreal endReserve = 0);

// Draws `text` on one line at the leading edge of `rect`, cut with an ellipsis, laid out in the
// painter's direction. A right-to-left painter mirrors Qt::AlignLeft and Qt::AlignRight, so the
// edge is given absolutely here. Returns the rectangle the drawn text takes.
QRectF drawLeadingText(QPainter& painter, const QRectF& rect, const QString& text);

}  // namespace orvanta
