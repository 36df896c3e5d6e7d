#include "core/widgets/layout_helpers.h"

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
    delete item;
  }
}

}  // namespace orvanta
