#pragma once

#include <QList>
#include <QScrollArea>

class QAbstractButton;
class QHBoxLayout;

namespace orvanta {

// One row of chips that scrolls sideways when they do not all fit, where a wrapping flow would
// grow a row per handful of chips and push the content below it down. The chips stand in reading
// order from the start edge, and the row opens scrolled to its start (right to left: its right
// end). A chip that takes the keyboard focus is scrolled into view; the wheel scrolls the row. The
// row is as tall as its chips, and its scroll bar's height more while they overflow.
class ChipScrollRow : public QScrollArea {
  Q_OBJECT

 public:
  explicit ChipScrollRow(QWidget* parent = nullptr);

  // Owned by the row from then on.
  void addChip(QAbstractButton* chip);
  // Discards every chip (later: one of them may be the sender of the call).
  void clearChips();
  [[nodiscard]] QList<QAbstractButton*> chips() const;
  // Scrolls just enough to show `chip` whole.
  void showChip(const QWidget& chip);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool focusNextPrevChild(bool next) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;

 private:
  void fitHeight();

  QWidget* content_ = nullptr;
  QHBoxLayout* row_ = nullptr;
};

}  // namespace orvanta
