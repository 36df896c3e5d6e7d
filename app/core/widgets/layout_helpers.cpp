/*
 * Takes widgets and whole layouts apart without deleting a widget on the spot, and brings an item
 * of a sideways-scrolling row into view in either layout direction.
 */
#include "core/widgets/layout_helpers.h"

#include <QScrollArea>
#include <QScrollBar>

namespace orvanta {

void discardLater(QWidget* widget) {
  if (!widget) return;
  widget->hide();
  widget->setParent(nullptr);
  widget->deleteLater();
}

void clearLayoutLater(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    discardLater(item->widget());
    if (QLayout* inner = item->layout()) clearLayoutLater(inner);
    // takeAt handed the item over, so it is freed here; this does not delete its widget.
    delete item;
  }
}

void scrollIntoView(QScrollArea& area, const QWidget& item, int margin) {
  const QRect shown(item.mapTo(area.viewport(), QPoint(0, 0)), item.size());
  const int width = area.viewport()->width();
  int shift = 0;  // how far the row moves to the right
  if (shown.left() < margin) {
    // With margin 8, a left edge at -20 gives shift 28, so a left-to-right bar goes down by 28.
    shift = margin - shown.left();
  } else if (shown.right() > width - 1 - margin) {
    shift = width - 1 - margin - shown.right();
  }
  if (shift == 0) return;
  QScrollBar* bar = area.horizontalScrollBar();
  bar->setValue(bar->value() + (area.isRightToLeft() ? shift : -shift));
}

}  // namespace orvanta
