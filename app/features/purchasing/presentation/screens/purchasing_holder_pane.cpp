/*
 * Redraws a pane on each state its holder publishes, swapping the old content widget for an empty
 * one with its own column.
 */
#include "features/purchasing/presentation/screens/purchasing_holder_pane.h"

#include "core/state/cubit.h"

#include <QVBoxLayout>

namespace orvanta {

PurchasingHolderPane::PurchasingHolderPane(CubitSignals* holder, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
  setLayoutDirection(Qt::RightToLeft);
  layout_->setContentsMargins(0, 0, 0, 0);
  // rebuild() is still pure virtual while this constructor runs, so it is connected here and not
  // called.
  connect(holder, &CubitSignals::stateChanged, this, [this] { rebuild(); });
}

QVBoxLayout* PurchasingHolderPane::freshContent() {
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  layout_->addWidget(content_);
  return column;
}

}  // namespace orvanta
