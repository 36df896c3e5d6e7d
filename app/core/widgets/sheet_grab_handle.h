#pragma once

#include "core/theme/app_colors.h"

#include <QPainter>
#include <QWidget>

namespace orvanta {

// The small rounded bar that marks a sheet rising from the bottom edge.
class SheetGrabHandle : public QWidget {
 public:
  explicit SheetGrabHandle(QWidget* parent = nullptr) : QWidget(parent) { setFixedHeight(12); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AppColors::hairline);
    painter.drawRoundedRect(QRectF((width() - 36) / 2.0, 4, 36, 4), 2, 2);
  }
};

}  // namespace orvanta
