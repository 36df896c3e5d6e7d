#include "features/inventory/presentation/widgets/product_field_row.h"

#include <QHBoxLayout>

namespace orvanta {

ProductFieldRow::ProductFieldRow(QWidget* first, QWidget* second, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  layout->addWidget(first, 1, Qt::AlignTop);
  layout->addWidget(second, 1, Qt::AlignTop);
}

}  // namespace orvanta
