#pragma once

// The window of the start-up benchmark's baselines: it quits the application once it has painted
// for the first time, as Orvanta does under ORVANTA_EXIT_AFTER_FIRST_PAINT.

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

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
