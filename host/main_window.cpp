#include "main_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace orvanta {

QRect MainWindow::fittedGeometry(const QRect& available, QSize preferred) {
  const QSize size = preferred.boundedTo(available.size());
  return QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, available);
}

MainWindow::MainWindow(QWidget* parent) : QMainWindow(parent) {
  setObjectName(QStringLiteral("orvanta-window"));
  setWindowTitle(QStringLiteral("Orvanta"));
  // Open at the preferred size where the screen has room, never larger than the screen's free
  // area, centred on it; the window manager's frame comes off that area as well.
  QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (!screen) {
    resize(kPreferredSize);
    return;
  }
  const QRect available = screen->availableGeometry();
  const QRect frame = fittedGeometry(available.adjusted(0, 0, 0, -kFrameAllowance), kPreferredSize);
  setGeometry(frame.translated(0, kFrameAllowance / 2));
}

}  // namespace orvanta
