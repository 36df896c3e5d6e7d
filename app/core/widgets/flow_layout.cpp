/*
 * Wraps items into rows, using one pass both to measure and to place them. heightForWidth,
 * rowCountForWidth and sizeHint run doLayout without applying it, while setGeometry runs it with
 * placement, so the height reported for a width matches the rows later placed at that width. Item
 * hints are read afresh on each pass, and hidden items take neither room nor a gap.
 */
#include "core/widgets/flow_layout.h"

#include <QWidget>

namespace orvanta {

FlowLayout::FlowLayout(QWidget* parent, int spacing, RowAlignment alignment)
    : QLayout(parent), gap_(spacing), alignment_(alignment) {
  setContentsMargins(0, 0, 0, 0);
}

// Deletes the layout items, not the widgets they wrap; takeAt returns null once the list is empty,
// which ends the loop.
FlowLayout::~FlowLayout() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const { return doLayout(QRect(0, 0, width, 0), false); }

int FlowLayout::rowCountForWidth(int width) const {
  int rows = 0;
  doLayout(QRect(0, 0, width, 0), false, &rows);
  return rows;
}

void FlowLayout::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  doLayout(rect, true);
}

QSize FlowLayout::sizeHint() const {
  int w = 0;
  int h = 0;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    w += item->sizeHint().width() + (w > 0 ? gap_ : 0);
    h = qMax(h, item->sizeHint().height());
  }
  const QMargins margins = contentsMargins();
  w = qMin(w, maxWidth_) + margins.left() + margins.right();
  return {w, doLayout(QRect(0, 0, w, 0), false)};
}

QSize FlowLayout::minimumSize() const {
  QSize size;
  for (QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins margins = contentsMargins();
  return size.isEmpty() ? size : size.grownBy(margins);
}

int FlowLayout::doLayout(const QRect& outer, bool apply, int* rowCount) const {
  const QMargins margins = contentsMargins();
  const QRect rect = outer.marginsRemoved(margins);
  const int width = qMax(0, qMin(rect.width(), maxWidth_));
  struct Row {
    QList<QLayoutItem*> items;
    int width = 0;
    int height = 0;
  };
  QList<Row> rows;
  Row current;
  for (QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    const QSize hint = item->sizeHint();
    const int itemWidth = qMin(hint.width(), width);
    const int next = current.items.isEmpty() ? itemWidth : current.width + gap_ + itemWidth;
    // Wraps only when the row already holds an item, so an over-wide one, cut to the width above,
    // leaves no empty row before it. At width 100 and gap 8, items of 40, 40 and 30 reach 88, then
    // 126, so the third wraps.
    if (!current.items.isEmpty() && next > width) {
      rows.append(current);
      current = Row();
    }
    current.width = current.items.isEmpty() ? itemWidth : current.width + gap_ + itemWidth;
    current.height = qMax(current.height, hint.height());
    current.items.append(item);
  }
  if (!current.items.isEmpty()) rows.append(current);
  if (rowCount) *rowCount = static_cast<int>(rows.size());

  const QWidget* owner = parentWidget();
  const bool rtl = owner ? owner->layoutDirection() == Qt::RightToLeft : false;
  int y = rect.y();
  for (const Row& row : rows) {
    if (apply) {
      int offset = alignment_ == RowAlignment::center ? (rect.width() - row.width) / 2 : 0;
      int x = 0;
      for (QLayoutItem* item : row.items) {
        const QSize hint = item->sizeHint();
        const int w = qMin(hint.width(), width);
        // QRect::right() is the last unit inside, hence the + 1: in a rect spanning 0 to 99, a
        // first item 40 wide starts at 60.
        const int left = rtl ? rect.right() + 1 - offset - x - w : rect.x() + offset + x;
        item->setGeometry(QRect(left, y + (row.height - hint.height()) / 2, w, hint.height()));
        x += w + gap_;
      }
    }
    y += row.height + gap_;
  }
  // The loop adds a gap after the last row too, so one is taken off; with no visible items even
  // the margins are dropped.
  return rows.isEmpty() ? 0 : y - gap_ - rect.y() + margins.top() + margins.bottom();
}

}  // namespace orvanta
