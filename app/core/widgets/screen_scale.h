#pragma once

#include <QObject>
#include <QSizeF>

class QWidget;

namespace orvanta {

// Sizes given in design units, against a 390 × 844 design screen, scaled to the window the root
// application lives in: widths and font sizes by the window's width, heights by its height.
// Installed once on the root widget; it follows the root's size and announces every change, so
// screens that size themselves in design units rebuild. The factors are large on a desktop
// window, so every caller clamps what it scales.
class ScreenScale : public QObject {
  Q_OBJECT

 public:
  static constexpr qreal kDesignWidth = 390;
  static constexpr qreal kDesignHeight = 844;

  // Watches `root` (usually the root application widget) and belongs to it.
  explicit ScreenScale(QWidget* root);

  // The scale of the root above `widget`, or null when none is installed.
  [[nodiscard]] static ScreenScale* of(const QWidget* widget);
  [[nodiscard]] static qreal widthFactorFor(qreal windowWidth) { return windowWidth / kDesignWidth; }

  [[nodiscard]] QSizeF size() const { return size_; }
  [[nodiscard]] qreal widthFactor() const { return size_.width() / kDesignWidth; }
  [[nodiscard]] qreal heightFactor() const { return size_.height() / kDesignHeight; }
  [[nodiscard]] qreal width(qreal designUnits) const { return designUnits * widthFactor(); }
  [[nodiscard]] qreal height(qreal designUnits) const { return designUnits * heightFactor(); }
  // A font size, scaled by the window's width.
  [[nodiscard]] qreal fontSize(qreal designSize) const { return designSize * widthFactor(); }

 signals:
  void changed();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* root_;
  QSizeF size_;
};

}  // namespace orvanta
