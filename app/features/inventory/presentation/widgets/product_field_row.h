#pragma once

#include <QWidget>

namespace orvanta {

class AppText;

// Two form controls side by side with equal widths, 12 apart, both aligned to the top: every
// two-field row of the inventory dialogs.
class ProductFieldRow : public QWidget {
  Q_OBJECT

 public:
  ProductFieldRow(QWidget* first, QWidget* second, QWidget* parent = nullptr);
};

// A control with its label above it, as the text fields show theirs. With `errorLine`, an error
// line (hidden while empty) follows the control and is handed back.
[[nodiscard]] QWidget* labelledControl(const QString& label, QWidget* control, AppText** errorLine = nullptr);

}  // namespace orvanta
