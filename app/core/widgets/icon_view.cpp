/*
 * Paints one icon in a fixed-size widget, over a rounded tile once setTile has given a valid
 * colour; the setters store their values and schedule a repaint.
 */
#include "core/widgets/icon_view.h"

#include <QPainter>

namespace orvanta {

AppIconView::AppIconView(AppIcon icon, int size, const QColor& color, QWidget* parent)
    : QWidget(parent), icon_(icon), size_(size), color_(color) {
  setFixedSize(size, size);
  // Clicks pass to the widget beneath, so an icon laid over a button does not block it.
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void AppIconView::setTile(int tileSize, const QColor& tileColor, qreal radius) {
  tileColor_ = tileColor;
  radius_ = radius;
  // Only the widget takes the tile's size; size_ still holds the icon's own.
  setFixedSize(tileSize, tileSize);
  update();
}

void AppIconView::setIcon(AppIcon icon) {
  icon_ = icon;
  update();
}

void AppIconView::setColor(const QColor& color) {
  color_ = color;
  update();
}

void AppIconView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (tileColor_.isValid()) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileColor_);
    painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
  }
  AppIcons::paint(painter, QRectF(rect()), icon_, color_, size_);
}

}  // namespace orvanta
