#pragma once

#include "core/theme/app_icons.h"

#include <QAbstractButton>

namespace orvanta {

// A section of the settings page's rail: its icon and label on one line, cut with an ellipsis;
// the selected one bold on a shaded background, announced as a checked button. A click does not
// check it: the page sets the selection.
class SettingsRailItem final : public QAbstractButton {
 public:
  SettingsRailItem(AppIcon icon, const QString& label, QWidget* parent);

  [[nodiscard]] QSize sizeHint() const override { return {240, 44}; }

 protected:
  void nextCheckState() override {}
  void paintEvent(QPaintEvent* event) override;

 private:
  AppIcon icon_;
};

}  // namespace orvanta
