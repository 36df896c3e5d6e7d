#pragma once

#include <QMainWindow>

namespace orvanta {

// The program's one window. It opens at 1280 × 800 where the screen has room and otherwise
// takes the screen's free area, centred. Closing it ends the process.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  static constexpr QSize kPreferredSize{1280, 800};
  // Room left for the title bar the window manager adds above the client area.
  static constexpr int kFrameAllowance = 32;

  explicit MainWindow(QWidget* parent = nullptr);

  // The client geometry for a screen's free area: the preferred size bounded by it, centred.
  [[nodiscard]] static QRect fittedGeometry(const QRect& available, QSize preferred = kPreferredSize);
};

}  // namespace orvanta
