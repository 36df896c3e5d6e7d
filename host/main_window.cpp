#include "main_window.h"

namespace orvanta {

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("orvanta-window"));
  setWindowTitle(QStringLiteral("Orvanta"));
  resize(1280, 800);
}

}  // namespace orvanta
