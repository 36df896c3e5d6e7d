#pragma once

// The window of the start-up benchmark's baselines: it quits the application once it has painted
// for the first time, as Orvanta does under ORVANTA_EXIT_AFTER_FIRST_PAINT.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>

class QuitOnFirstPaint : public QWidget {
 protected:
  bool event(QEvent* event) override {
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Paint && !painted_) {
      painted_ = true;
      QTimer::singleShot(0, qApp, [] {
        // As Orvanta does under ORVANTA_TEST_REPORT_FIRST_PAINT: the moment the paint is done.
        if (qEnvironmentVariable("ORVANTA_TEST_REPORT_FIRST_PAINT") == QLatin1String("1")) {
          timespec now{};
          clock_gettime(CLOCK_MONOTONIC, &now);
          std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
          std::fflush(stdout);
        }
        QCoreApplication::exit(0);
      });
    }
    return handled;
  }

 private:
  bool painted_ = false;
};
