#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <functional>
#include <utility>

namespace orvanta::testing {

namespace detail {

// Counts the events delivered to this thread's objects while it lives.
class DeliveredEvents : public QObject {
 public:
  DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
  ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }

  int take() { return std::exchange(count_, 0); }

 protected:
  bool eventFilter(QObject*, QEvent*) override {
    ++count_;
    return false;
  }

 private:
  int count_ = 0;
};

}  // namespace detail

// Delivers what was posted to this thread (queued calls, continuations of futures, zero-time
// single shots), then what those posted in turn, until a round delivers nothing. A timer that has
// not fired and a deferred delete of the running test are not waited for. `beforeEachRound` runs
// first in every round.
inline void deliverPostedEvents(const std::function<void()>& beforeEachRound = {}) {
  detail::DeliveredEvents delivered;
  for (int round = 0; round < 1000; ++round) {
    if (beforeEachRound) beforeEachRound();
    QCoreApplication::sendPostedEvents();
    if (delivered.take() == 0) return;
  }
  ADD_FAILURE() << "posted events kept coming after 1000 rounds";
}

}  // namespace orvanta::testing
