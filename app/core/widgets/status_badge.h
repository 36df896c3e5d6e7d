#pragma once

#include <QColor>
#include <QWidget>

#include <utility>

class QPainter;

namespace orvanta {

enum class StatusTone { neutral, success, warning, error, info, accent };

struct StatusToneColors {
  QColor background;
  QColor text;
  QColor dot;
};
[[nodiscard]] StatusToneColors colorsOf(StatusTone tone);

// A small label box in a tone's colours, optionally led by a dot.
class StatusBadge : public QWidget {
  Q_OBJECT

 public:
  StatusBadge(const QString& label, StatusTone tone, bool showDot = false, QWidget* parent = nullptr);
  void setLabel(const QString& label);
  void setTone(StatusTone tone);
  [[nodiscard]] const QString& label() const { return label_; }
  [[nodiscard]] StatusTone tone() const { return tone_; }
  [[nodiscard]] bool showsDot() const { return showDot_; }
  // Where the last paint put the dot (empty without one) and the label's text.
  [[nodiscard]] QRectF paintedDotRect() const { return dotRect_; }
  [[nodiscard]] QRectF paintedLabelRect() const { return labelRect_; }
  [[nodiscard]] QSize sizeHint() const override;
  [[nodiscard]] QSize minimumSizeHint() const override;

  // The badge's look wherever it is drawn (a widget or a painted list row): its size for a label,
  // and its paint into `box`, returning where the dot and the label went.
  [[nodiscard]] static QSize sizeFor(const QString& label, bool showDot, bool rightToLeft);
  static std::pair<QRectF, QRectF> paint(QPainter& painter, const QRectF& box, const QString& label, StatusTone tone,
                                         bool showDot, bool rightToLeft);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString label_;
  StatusTone tone_;
  bool showDot_;
  QRectF dotRect_;
  QRectF labelRect_;
};

// A circle in a tone's dot colour.
class StatusDot : public QWidget {
  Q_OBJECT
 public:
  explicit StatusDot(StatusTone tone, int size = 8, QWidget* parent = nullptr);
  explicit StatusDot(const QColor& color, int size, QWidget* parent = nullptr);
  [[nodiscard]] QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor color_;
};

}  // namespace orvanta
