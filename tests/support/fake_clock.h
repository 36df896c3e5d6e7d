#pragma once

#include "core/utils/clock.h"

#include <QDateTime>

#include <atomic>
#include <mutex>

namespace orvanta::test {

// A clock that stands still until a test moves it. Safe to read from the database worker.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 3, 14), QTime(10, 0))) : now_(std::move(start)) {}

  [[nodiscard]] QDateTime now() const override {
    std::lock_guard lock(mutex_);
    return now_;
  }
  void set(const QDateTime& moment) {
    std::lock_guard lock(mutex_);
    now_ = moment;
  }
  void advanceSeconds(qint64 seconds) {
    std::lock_guard lock(mutex_);
    now_ = now_.addSecs(seconds);
  }
  void advanceMs(qint64 ms) {
    std::lock_guard lock(mutex_);
    now_ = now_.addMSecs(ms);
  }

 private:
  mutable std::mutex mutex_;
  QDateTime now_;
};

}  // namespace orvanta::test
