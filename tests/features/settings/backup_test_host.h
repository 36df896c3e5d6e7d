#pragma once

#include <QApplication>
#include <QColor>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

namespace orvanta::testing {

// The window as a cashier sees it with `dialog` open over it: the window, its dimmed barrier and
// the dialog at its place. Written to <build>/screenshots/<name>.png.
inline QString saveDialogOverWindow(QWidget* window, QWidget* dialog, const QString& name) {
  for (int i = 0; i < 4; ++i) QApplication::processEvents();
  QPixmap shot = window->grab();
  QPainter painter(&shot);
  painter.fillRect(shot.rect(), QColor(0, 0, 0, 80));
  painter.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), dialog->grab());
  painter.end();
  const QString folder = QStringLiteral(ORVANTA_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
  shot.save(path);
  return path;
}

}  // namespace orvanta::testing
