#pragma once

#include <QLayout>
#include <QWidget>

class QScrollArea;

namespace orvanta {

// Qt does not mirror layout margins for right-to-left widgets; this sets them by start and end.
inline void setDirectionalMargins(QLayout* layout, const QWidget* owner, int start, int top, int end, int bottom) {
  if (owner->layoutDirection() == Qt::RightToLeft) layout->setContentsMargins(end, top, start, bottom);
  else layout->setContentsMargins(start, top, end, bottom);
}

// Takes `widget` out of its parent's tree at once (so lookups by key find its successor) and
// deletes it from the event loop, which is safe while one of its children handles an event.
void discardLater(QWidget* widget);

// Empties a layout of its items, discarding their widgets the same way.
void clearLayoutLater(QLayout* layout);

// Scrolls `area` sideways just enough to show `item` (a widget inside it) `margin` units clear of
// its edges. QScrollArea::ensureWidgetVisible reads the scroll bar's value as a left-to-right
// offset; right to left the value counts from the right end, and the row scrolled the wrong way.
void scrollIntoView(QScrollArea& area, const QWidget& item, int margin = 8);

// A 1-unit hairline divider, horizontal or vertical.
QWidget* makeDivider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

}  // namespace orvanta
