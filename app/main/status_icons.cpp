/*
 * Paints two status icons in code on transparent square pixmaps, placing every shape as a fraction
 * of the requested side so that both scale to any size.
 */
#include "main/status_icons.h"

#include <QPainter>
#include <QPainterPath>

namespace orvanta {

namespace {

QPixmap iconCanvas(int size) {
  QPixmap pixmap(size, size);
  // A new pixmap has undefined content until it is filled.
  pixmap.fill(Qt::transparent);
  return pixmap;
}

}  // namespace

QPixmap errorOutlineIcon(int size, const QColor& color) {
  QPixmap pixmap = iconCanvas(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal stroke = size / 12.0;
  painter.setPen(QPen(color, stroke));
  // Inset by a whole stroke because the pen straddles the outline: at size 48 the stroke is 4 and
  // the ring's outer edge lies at 2, not clipped.
  painter.drawEllipse(QRectF(stroke, stroke, size - 2 * stroke, size - 2 * stroke));
  painter.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap));
  painter.drawLine(QPointF(size / 2.0, size * 0.28), QPointF(size / 2.0, size * 0.56));
  painter.drawPoint(QPointF(size / 2.0, size * 0.72));
  return pixmap;
}

QPixmap lockIcon(int size, const QColor& color) {
  QPixmap pixmap = iconCanvas(size);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const qreal stroke = size / 10.0;
  painter.setPen(QPen(color, stroke));
  painter.setBrush(Qt::NoBrush);
  // Angles count sixteenths of a degree, so this is the upper half circle; at size 100 it ends at
  // y 35, where the two legs lead down to the body at 45.
  painter.drawArc(QRectF(size * 0.28, size * 0.1, size * 0.44, size * 0.5), 0, 180 * 16);
  painter.drawLine(QPointF(size * 0.28, size * 0.35), QPointF(size * 0.28, size * 0.45));
  painter.drawLine(QPointF(size * 0.72, size * 0.35), QPointF(size * 0.72, size * 0.45));
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(size * 0.18, size * 0.45, size * 0.64, size * 0.45), size * 0.08, size * 0.08);
  return pixmap;
}

}  // namespace orvanta
