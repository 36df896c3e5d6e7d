#pragma once

#include <QDateTime>
#include <QString>

#include <compare>
#include <cstdint>
#include <ostream>
#include <stdexcept>

namespace orvanta {

// Raised when a value cannot be turned into its stored SQL form or back.
class DataMappingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An instant to the microsecond, held either as a local date-time (the system time zone) or as
// a UTC date-time. Two values are equal when they are the same instant and both local or both
// UTC; ordering compares instants only.
//
// Stored text (every DATETIME column):
//   local: YYYY-MM-DDTHH:MM:SS.fff[fff] +hh:mm   (the zone offset in force at that instant)
//   UTC:   YYYY-MM-DDTHH:MM:SS.fff[fff]Z
// Reading a text that ends in an offset yields the same instant as local time; any other text
// is read as UTC.
class DateTime {
 public:
  struct Fields {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, microsecond = 0;
  };

  constexpr DateTime() = default;

  [[nodiscard]] static DateTime now();
  [[nodiscard]] static DateTime nowUtc();
  [[nodiscard]] static DateTime fromMicrosecondsSinceEpoch(int64_t micros, bool utc = false);
  [[nodiscard]] static DateTime fromMillisecondsSinceEpoch(int64_t millis, bool utc = false);
  // Wall-clock fields in the system time zone (local) or in UTC.
  [[nodiscard]] static DateTime local(int year, int month, int day, int hour = 0, int minute = 0,
                                      int second = 0, int millisecond = 0, int microsecond = 0);
  [[nodiscard]] static DateTime utc(int year, int month, int day, int hour = 0, int minute = 0,
                                    int second = 0, int millisecond = 0, int microsecond = 0);
  [[nodiscard]] static DateTime fromQDateTime(const QDateTime& value);

  [[nodiscard]] int64_t microsecondsSinceEpoch() const { return micros_; }
  // Milliseconds since the epoch, rounded toward the earlier time.
  [[nodiscard]] int64_t millisecondsSinceEpoch() const;
  [[nodiscard]] bool isUtc() const { return utc_; }

  [[nodiscard]] DateTime toLocal() const { return {micros_, false}; }
  [[nodiscard]] DateTime toUtc() const { return {micros_, true}; }
  [[nodiscard]] DateTime addMicroseconds(int64_t us) const { return {micros_ + us, utc_}; }
  [[nodiscard]] DateTime addSeconds(int64_t s) const { return addMicroseconds(s * 1000000); }
  [[nodiscard]] DateTime addDays(int days) const;  // calendar days, keeping the wall-clock time

  // Wall-clock fields in this value's zone, and that zone's offset from UTC in seconds.
  [[nodiscard]] Fields fields() const;
  [[nodiscard]] int offsetSeconds() const;

  // The stored form; throws DataMappingError for a zone offset that is not whole minutes.
  [[nodiscard]] QString toStorageText() const;
  [[nodiscard]] static DateTime fromStorageText(QStringView text);  // throws DataMappingError

  // ISO-8601 without an offset for local values, with "Z" for UTC ones.
  [[nodiscard]] QString toIso8601() const;
  // "YYYY-MM-DD HH:MM:SS.mmm", three more digits when microseconds are not zero, "Z" for UTC.
  [[nodiscard]] QString toDisplayText() const;
  [[nodiscard]] QDateTime toQDateTime() const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
  friend std::strong_ordering operator<=>(const DateTime& a, const DateTime& b) {
    return a.micros_ <=> b.micros_;
  }

 private:
  constexpr DateTime(int64_t micros, bool utc) : micros_(micros), utc_(utc) {}

  int64_t micros_ = 0;
  bool utc_ = false;
};

size_t qHash(const DateTime& value, size_t seed = 0);
void PrintTo(const DateTime& value, std::ostream* os);

}  // namespace orvanta
