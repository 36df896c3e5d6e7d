#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class QLayout;

namespace orvanta {

class AppButton;

// Takes `widget` out of its parent's tree at once (so lookups by key find its successor) and
// deletes it from the event loop, which is safe while one of its children handles an event.
void discardLater(QWidget* widget);

// Empties a layout of its items, discarding their widgets the same way.
void clearLayoutLater(QLayout* layout);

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
