#pragma once

#include <QMainWindow>

namespace orvanta {

// The program's one window. Closing it ends the process.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);
};

}  // namespace orvanta
