// The baseline of the start-up benchmark: the least Qt program that opens one empty window.
// It quits once the window has painted for the first time.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class QuitOnFirstPaint : public QWidget {
 protected:
  bool event(QEvent* event) override {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    }
    return handled;
  }

 private:
  bool painted_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QuitOnFirstPaint window;
  window.setWindowTitle(QStringLiteral("Baseline"));
  window.resize(1280, 800);
  window.show();
  return QApplication::exec();
}
