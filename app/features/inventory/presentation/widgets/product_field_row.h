#pragma once

#include <QWidget>

namespace orvanta {

// Two form controls side by side with equal widths, 12 apart, both aligned to the top: every
// two-field row of the inventory dialogs.
class ProductFieldRow : public QWidget {
  Q_OBJECT

 public:
  ProductFieldRow(QWidget* first, QWidget* second, QWidget* parent = nullptr);
};

}  // namespace orvanta
