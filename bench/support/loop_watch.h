#pragma once

// What a benchmark of a real screen watches while it waits: the longest the event loop went
// without answering, and a wait for a state that spins the loop meanwhile.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace orvanta {

// The longest the event loop went without answering a 5 ms timer since the last reset: a click
// waits no longer than that.
class LoopWatch {
 public:
  LoopWatch() {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
    reset();
  }
  void reset() {
    longest_ = 0;
    since_.start();
  }
  [[nodiscard]] qint64 longest() {
    tick();
    return longest_;
  }

 private:
  void tick() { longest_ = std::max(longest_, since_.restart()); }

  QTimer timer_;
  QElapsedTimer since_;
  qint64 longest_ = 0;
};

// Spins the event loop until `done` holds or `milliseconds` pass; whether it held.
inline bool waitFor(const std::function<bool()>& done, int milliseconds = 60000) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

}  // namespace orvanta
