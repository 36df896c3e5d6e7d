#pragma once

#include <QByteArray>

#include <cstdlib>
#include <ctime>

namespace orvanta::testing {

// Sets the process time zone for the life of the object (TZ, then tzset()).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) : previous_(qgetenv("TZ")), hadPrevious_(qEnvironmentVariableIsSet("TZ")) {
    setenv("TZ", zone, 1);
    tzset();
  }
  ~ScopedTimeZone() {
    if (hadPrevious_) {
      setenv("TZ", previous_.constData(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  QByteArray previous_;
  bool hadPrevious_;
};

}  // namespace orvanta::testing
