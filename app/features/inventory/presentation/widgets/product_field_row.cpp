/*
 * Arranges form controls with Qt layouts, either two in a row or one under its label. The layouts
 * reparent the widgets they are given, so the finished row or box owns them.
 */
#include "features/inventory/presentation/widgets/product_field_row.h"

#include "core/theme/app_colors.h"
#include "core/theme/app_text_styles.h"
#include "core/widgets/app_text.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvanta {

ProductFieldRow::ProductFieldRow(QWidget* first, QWidget* second, QWidget* parent) : QWidget(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(12);
  // Top alignment keeps this control in place when an error line makes its neighbour taller.
  layout->addWidget(first, 1, Qt::AlignTop);
  layout->addWidget(second, 1, Qt::AlignTop);
}

QWidget* labelledControl(const QString& label, QWidget* control, AppText** errorLine) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(4);
  layout->addWidget(new AppText(label, AppTextStyles::label()));
  layout->addWidget(control);
  if (errorLine != nullptr) {
    *errorLine = new AppText({}, AppTextStyles::captionMuted().withColor(AppColors::danger));
    (*errorLine)->hide();
    layout->addWidget(*errorLine);
  }
  // The box has no parent yet; the caller must add it to a layout.
  return box;
}

}  // namespace orvanta
