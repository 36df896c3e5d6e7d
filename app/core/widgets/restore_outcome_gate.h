#pragma once

#include <QWidget>

namespace orvanta {

// Shows its child; once, after it is first shown, it takes the start-up restore outcome from the
// registered RestoreOutcomeInbox (when there is one holding an outcome) and tells it in a dialog
// that a click outside does not close.
class RestoreOutcomeGate : public QWidget {
  Q_OBJECT
 public:
  explicit RestoreOutcomeGate(QWidget* child, QWidget* parent = nullptr);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  bool checked_ = false;
};

}  // namespace orvanta
