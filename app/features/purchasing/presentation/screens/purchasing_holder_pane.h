#pragma once

#include <QWidget>

class QVBoxLayout;

namespace orvanta {

class CubitSignals;

// A right-to-left pane drawn from one state holder, anew on each state it publishes. The pane
// follows the holder but never owns it; each pane calls rebuild() once at the end of its
// constructor.
class PurchasingHolderPane : public QWidget {
  Q_OBJECT

 protected:
  PurchasingHolderPane(CubitSignals* holder, QWidget* parent);

  virtual void rebuild() = 0;
  // An empty content in place of the one drawn before, which is hidden and deleted later (a
  // handler of one of its widgets may still be running); returns its column (spacing 12).
  [[nodiscard]] QVBoxLayout* freshContent();

  QWidget* content_ = nullptr;

 private:
  QVBoxLayout* layout_;
};

}  // namespace orvanta
