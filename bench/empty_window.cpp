// The baseline of the start-up benchmark: the least Qt program that opens one empty window.
// It quits once the window has painted for the first time.

#include "quit_on_first_paint.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QuitOnFirstPaint window;
  window.setWindowTitle(QStringLiteral("Baseline"));
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}
