/*
 * Runs a callback when a row is clicked, and builds the one-line text cells such a row holds.
 */
#include "core/widgets/tappable_row.h"

#include "core/widgets/app_text.h"

#include <QMouseEvent>

namespace orvanta {

TappableRow::TappableRow(std::function<void()> onTap, QWidget* parent) : QFrame(parent), onTap_(std::move(onTap)) {
  if (onTap_) setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
  setAttribute(Qt::WA_StyledBackground);
}

void TappableRow::mouseReleaseEvent(QMouseEvent* event) {
  // Only a left release still inside the row counts, so dragging off cancels the tap. The row must
  // still exist when onTap_ returns.
  if (event->button() == Qt::LeftButton && onTap_ && rect().contains(event->position().toPoint())) onTap_();
  QFrame::mouseReleaseEvent(event);
}

AppText* tableCell(const QString& text, const TextStyle& style, int width, QWidget* parent, bool leftToRight) {
  auto* label = new AppText(text, style, parent);
  label->setMaxLines(1);
  if (leftToRight) label->setTextDirection(AppText::Direction::leftToRight);
  if (width > 0) label->setFixedWidth(width);
  return label;
}

}  // namespace orvanta
