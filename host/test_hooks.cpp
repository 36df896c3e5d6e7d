#include "test_hooks.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <functional>

namespace orvanta {

namespace {

// Runs `action` once after the first paint of anything inside `window`, or, given screen names, of
// anything inside one of those screens.
class FirstPaintAction : public QObject {
 public:
  FirstPaintAction(QWidget& window, QStringList screens, std::function<void()> action)
      : QObject(&window), window_(window), screens_(std::move(screens)), action_(std::move(action)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !done_) {
      auto* widget = qobject_cast<QWidget*>(watched);
      if (widget != nullptr && widget->window() == &window_ && insideScreen(widget)) {
        done_ = true;
        QTimer::singleShot(0, qApp, action_);
      }
    }
    return false;
  }

  [[nodiscard]] bool insideScreen(const QWidget* widget) const {
    if (screens_.isEmpty()) return true;
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
      if (screens_.contains(w->objectName())) return true;
    }
    return false;
  }

 private:
  QWidget& window_;
  QStringList screens_;
  std::function<void()> action_;
  bool done_ = false;
};

// The moment the first screen has painted, for a benchmark that times a start to it rather than to
// the end of the process (the baselines of the start-up benchmark print the same line).
void reportFirstPaintTime() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  std::fflush(stdout);
}

}  // namespace

ScreenObserver installTestHooks(QWidget& window) {
  bool ok = false;
  const int exitAfter = qEnvironmentVariableIntValue("ORVANTA_TEST_EXIT_AFTER_MS", &ok);
  if (ok && exitAfter >= 0) QTimer::singleShot(exitAfter, qApp, [] { QCoreApplication::exit(0); });

  // "1": the first paint of anything; "usable": the first paint of the first screen a user can
  // work with, the sign-in or the first-administrator screen.
  const QStringList usableScreens = {QStringLiteral("login-screen"), QStringLiteral("first-admin-setup-screen")};
  const bool reportTime = qEnvironmentVariable("ORVANTA_TEST_REPORT_FIRST_PAINT") == QLatin1String("1");
  const auto exit = [reportTime] {
    if (reportTime) reportFirstPaintTime();
    QCoreApplication::exit(0);
  };
  const QString exitAfterPaint = qEnvironmentVariable("ORVANTA_EXIT_AFTER_FIRST_PAINT");
  if (exitAfterPaint == QLatin1String("1")) {
    qApp->installEventFilter(new FirstPaintAction(window, {}, exit));
  } else if (exitAfterPaint == QLatin1String("usable")) {
    qApp->installEventFilter(new FirstPaintAction(window, usableScreens, exit));
  }
  // Closes the window as its close button would, so the program ends by itself.
  if (qEnvironmentVariable("ORVANTA_TEST_CLOSE_WINDOW_WHEN_USABLE") == QLatin1String("1")) {
    QWidget* const shown = &window;
    qApp->installEventFilter(new FirstPaintAction(window, usableScreens, [shown] { shown->close(); }));
  }

  const QString reportFile = qEnvironmentVariable("ORVANTA_TEST_SCREEN_REPORT");
  if (reportFile.isEmpty()) return {};
  return [reportFile](const QString& screen) {
    QFile out(reportFile);
    if (out.open(QIODevice::Append | QIODevice::Text)) out.write((screen + QLatin1Char('\n')).toUtf8());
  };
}

}  // namespace orvanta
