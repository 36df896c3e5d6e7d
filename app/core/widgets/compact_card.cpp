/*
 * Paints the shared panel frame and stacks an optional title over a child inside it; paintPanel
 * opens its own painter on the widget, so it belongs in that widget's paintEvent.
 */
#include "core/widgets/compact_card.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_theme.h"
#include "core/widgets/app_text.h"

#include <QPainter>
#include <QVBoxLayout>

namespace orvanta {

void paintPanel(QWidget* widget, qreal radius, const QColor& fill) {
  QPainter painter(widget);
  AppTheme::paintFrame(painter, QRectF(widget->rect()), radius, {fill, {}, AppColors::hairline, 1});
}

CompactCard::CompactCard(QWidget* child, const QString& title, QMargins padding, QWidget* parent)
    : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(padding);
  column->setSpacing(8);
  if (!title.isEmpty()) {
    title_ = new AppText(title, AppTextStyles::sectionTitle(), this);
    // Ignoring the width hint keeps a long title from widening the card.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(title_);
  }
  child->setParent(this);
  column->addWidget(child);
}

void CompactCard::paintEvent(QPaintEvent*) { paintPanel(this); }

}  // namespace orvanta
