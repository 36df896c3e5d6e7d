#pragma once

#include "core/utils/logger.h"

#include <QStringList>

#include <mutex>
#include <vector>

namespace orvanta::testing {

// Log records from every thread, kept from construction until stop() or destruction, which put
// the logger's own sink back (also when a failed assertion leaves the test early).
class LogCapture {
 public:
  LogCapture() {
    Logger::setSinkForTesting([this](const LogRecord& r) {
      std::lock_guard lock(mutex_);
      records_.push_back(r);
    });
  }
  ~LogCapture() { stop(); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  void stop() {
    if (capturing_) Logger::setSinkForTesting(nullptr);
    capturing_ = false;
  }

  std::vector<LogRecord> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  QStringList messages(int level) const {
    QStringList out;
    for (const LogRecord& r : records()) {
      if (r.level == level) out << r.message;
    }
    return out;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<LogRecord> records_;
  bool capturing_ = true;
};

}  // namespace orvanta::testing
