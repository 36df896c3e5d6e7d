#pragma once

#include <QLayout>
#include <QWidget>

namespace orvanta {

// Qt does not mirror layout margins for right-to-left widgets; this sets them by start and end.
inline void setDirectionalMargins(QLayout* layout, const QWidget* owner, int start, int top, int end, int bottom) {
  if (owner->layoutDirection() == Qt::RightToLeft) layout->setContentsMargins(end, top, start, bottom);
  else layout->setContentsMargins(start, top, end, bottom);
}

// A 1-unit hairline divider, horizontal or vertical.
QWidget* makeDivider(QWidget* parent = nullptr, Qt::Orientation orientation = Qt::Horizontal);

}  // namespace orvanta
