#pragma once

#include <QDateTime>

#include <memory>

namespace orvanta {

// Where "now" comes from. The registry holds one; features ask it instead of reading the system
// clock, so tests can move time with a fake.
class Clock {
 public:
  virtual ~Clock() = default;
  // The current moment in local time, with milliseconds.
  [[nodiscard]] virtual QDateTime now() const = 0;
};

// The system's clock.
class SystemClock final : public Clock {
 public:
  [[nodiscard]] QDateTime now() const override;
};

}  // namespace orvanta
