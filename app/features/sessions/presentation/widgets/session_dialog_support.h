#pragma once

#include "core/widgets/layout_helpers.h"

#include <QColor>
#include <QString>
#include <QWidget>

class QLayout;

namespace orvanta {

class AppButton;

// A dialog's body: a column without margins.
[[nodiscard]] QWidget* dialogColumn(int spacing);

// The thin bar of a load under way, keyed `key`.
[[nodiscard]] QWidget* loadingBar(const QString& key, QWidget* parent);

// A rounded box with a border, filled in `fill` (muted grey while disabled).
class PanelBox : public QWidget {
 public:
  PanelBox(QColor border, QColor fill, QWidget* parent, qreal borderWidth = 1);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor border_;
  QColor fill_;
  qreal borderWidth_;
};

// The busy look of a dialog's confirm button: a small white ring in place of its label.
void setButtonBusy(AppButton* button, bool busy, const QString& label);

}  // namespace orvanta
