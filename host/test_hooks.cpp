#include "test_hooks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <QWidget>

namespace orvanta {

namespace {

// Quits after the first paint of anything inside `window`.
class FirstPaintExit : public QObject {
 public:
  explicit FirstPaintExit(QWidget& window) : QObject(&window), window_(window) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && widget->window() == &window_) {
        done_ = true;
        QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
      }
    }
    return false;
  }

 private:
  QWidget& window_;
  bool done_ = false;
};

}  // namespace

ScreenObserver installTestHooks(QWidget& window) {
  bool ok = false;
  const int exitAfter = qEnvironmentVariableIntValue("ORVANTA_TEST_EXIT_AFTER_MS", &ok);
  if (ok && exitAfter >= 0) QTimer::singleShot(exitAfter, qApp, [] { QCoreApplication::exit(0); });

  if (qEnvironmentVariable("ORVANTA_EXIT_AFTER_FIRST_PAINT") == QLatin1String("1")) {
    qApp->installEventFilter(new FirstPaintExit(window));
  }

  const QString reportFile = qEnvironmentVariable("ORVANTA_TEST_SCREEN_REPORT");
  if (reportFile.isEmpty()) return {};
  return [reportFile](const QString& screen) {
    QFile out(reportFile);
    if (out.open(QIODevice::Append | QIODevice::Text)) out.write((screen + QLatin1Char('\n')).toUtf8());
  };
}

}  // namespace orvanta
