#pragma once

#include "core/theme/app_icons.h"

#include <QWidget>

namespace orvanta {

// An icon at a fixed size, optionally centred on a rounded tile of `tileColor`.
class AppIconView : public QWidget {
  Q_OBJECT

 public:
  AppIconView(AppIcon icon, int size, const QColor& color, QWidget* parent = nullptr);
  void setTile(int tileSize, const QColor& tileColor, qreal radius);
  void setIcon(AppIcon icon);
  void setColor(const QColor& color);
  [[nodiscard]] AppIcon icon() const { return icon_; }
  [[nodiscard]] QColor color() const { return color_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIcon icon_;
  int size_;
  QColor color_;
  QColor tileColor_;
  qreal radius_ = 0;
};

}  // namespace orvanta
