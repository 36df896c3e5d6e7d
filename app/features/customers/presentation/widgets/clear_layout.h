#pragma once

#include <QLayout>
#include <QWidget>

namespace orvanta {

// Empties `layout` for a redraw: its widgets, those of nested layouts too, are hidden at once
// and deleted later (a handler of one of them may be running), the nested layouts deleted.
inline void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    } else if (QLayout* child = item->layout()) {
      clearLayout(child);
    }
    delete item;
  }
}

}  // namespace orvanta
