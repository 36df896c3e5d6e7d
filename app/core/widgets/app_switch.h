#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace orvanta {

// An on/off switch: a rounded track with a round thumb that slides to the trailing end when on
// (left in a right-to-left layout, the mirror of a left-to-right switch), in the accent colour
// when on and the outline colour when off. It is a checkable button: `toggled` tells each change, Space and a click flip it, and
// keyboard focus draws the accent ring.
class AppSwitch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit AppSwitch(QWidget* parent = nullptr);

  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void checkStateSet() override;
  void nextCheckState() override;
  bool hitButton(const QPoint& pos) const override;

 private:
  void slideTo(bool on);
  qreal position_ = 0;  // 0 off .. 1 on
  QVariantAnimation* slide_;
};

// A thin determinate progress track, filled from the leading edge in the accent colour.
class LinearProgress : public QWidget {
  Q_OBJECT

 public:
  explicit LinearProgress(QWidget* parent = nullptr);
  void setValue(int percent);  // clamped to 0..100
  [[nodiscard]] int value() const { return value_; }
  [[nodiscard]] QSize sizeHint() const override { return {160, 4}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int value_ = 0;
};

}  // namespace orvanta
