/*
 * Converts between an instant, held as microseconds since the Unix epoch with a UTC flag, and
 * calendar fields, text and QDateTime. The calendar arithmetic is done here on plain integers; the
 * system zone enters only through localOffsetAt. Local values are shifted by their offset and then
 * split as if they were UTC, and the way back subtracts the offset again. Stored text is tried
 * first against a fast fixed-position reader and then against regular expressions, and text that
 * neither accepts raises DataMappingError.
 */
#include "core/utils/date_time.h"

#include <QHash>
#include <QRegularExpression>

#include <chrono>
#include <cstdlib>
#include <limits>
#include <optional>
#include <ctime>

namespace orvanta {

namespace {

constexpr int64_t kMicrosPerSecond = 1000000;

// Rounds down where C++ division rounds toward zero, which matters before 1970: -1 microsecond
// belongs to second -1 with 999,999 microseconds, not to second 0 with a negative rest.
int64_t floorDiv(int64_t a, int64_t b) {
  int64_t q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days from civil date (proleptic Gregorian), after Howard Hinnant's algorithm.
int64_t daysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year. For 1970-01-01 this gives year 1969, era 4, year of era 369, day of year 306
  // and day of era 135,080; 4 × 146,097 + 135,080 − 719,468 is 0, the epoch day.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

// The inverse of daysFromCivil; the two must keep the same March-based year and the same 719,468
// shift. Day 0 gives era 4, day of era 135,080, year 1969 and day of year 306, so month index 10,
// which is January, and the year goes up by one to 1970.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t yy = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yy + (m <= 2));
}

// Seconds east of UTC at that instant, daylight saving included. If the system can't convert the
// time, the offset is 0 and local time equals UTC.
int localOffsetAt(int64_t utcSeconds) {
  const auto t = static_cast<time_t>(utcSeconds);
  struct tm tmLocal {};
  if (localtime_r(&t, &tmLocal) == nullptr) return 0;
  return static_cast<int>(tmLocal.tm_gmtoff);
}

// Reads the fields as UTC. Hours, minutes and seconds are just added up, so 90 minutes carries
// into the next hour.
int64_t utcMicrosFromFields(const DateTime::Fields& f) {
  const int64_t days = daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
  return ((days * 86400) + f.hour * 3600 + f.minute * 60 + f.second) * kMicrosPerSecond + f.microsecond;
}

// Floors at both steps, so the time of day is never negative, also for instants before the epoch.
DateTime::Fields fieldsFromUtcMicros(int64_t micros) {
  DateTime::Fields f;
  const int64_t seconds = floorDiv(micros, kMicrosPerSecond);
  f.microsecond = static_cast<int>(micros - seconds * kMicrosPerSecond);
  const int64_t days = floorDiv(seconds, 86400);
  const int64_t secOfDay = seconds - days * 86400;
  civilFromDays(days, f.year, f.month, f.day);
  f.hour = static_cast<int>(secOfDay / 3600);
  f.minute = static_cast<int>((secOfDay % 3600) / 60);
  f.second = static_cast<int>(secOfDay % 60);
  return f;
}

// The UTC instant of wall-clock fields in the system zone. A time in a gap or an overlap takes
// the offset that the zone gives after a first guess, as mktime does.
int64_t localMicrosFromFields(const DateTime::Fields& f) {
  // The fields are first read as UTC to get a nearby instant, whose offset is then used to look
  // again closer to the real one. At +02:00, 12:00 is looked up at 12:00 UTC, then at 10:00 UTC;
  // if a clock change lies between, the second offset wins.
  const int64_t asUtc = utcMicrosFromFields(f);
  const int64_t guessSeconds = floorDiv(asUtc, kMicrosPerSecond);
  int offset = localOffsetAt(guessSeconds);
  int offset2 = localOffsetAt(guessSeconds - offset);
  if (offset2 != offset) offset = offset2;
  return asUtc - static_cast<int64_t>(offset) * kMicrosPerSecond;
}

// Fills from the right with leading zeros and writes no terminator. The value must not be
// negative, and digits beyond the width are lost: 1234 in width 3 gives "234".
char* putDigits(char* out, int64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + (value % 10));
    value /= 10;
  }
  return out + width;
}

// "YYYY-MM-DD<sep>HH:MM:SS.fff[fff]" into `out`; returns the end.
char* putDateTime(char* out, const DateTime::Fields& f, char sep) {
  // Years past 9999 take six digits, so 12024 is written "012024" and -44 "-0044". Such texts
  // don't fit the fixed positions of readCanonicalStorageText and are read back by the regular
  // expression.
  if (f.year < 0) *out++ = '-';
  out = putDigits(out, std::abs(f.year), std::abs(f.year) > 9999 ? 6 : 4);
  *out++ = '-';
  out = putDigits(out, f.month, 2);
  *out++ = '-';
  out = putDigits(out, f.day, 2);
  *out++ = sep;
  out = putDigits(out, f.hour, 2);
  *out++ = ':';
  out = putDigits(out, f.minute, 2);
  *out++ = ':';
  out = putDigits(out, f.second, 2);
  *out++ = '.';
  out = putDigits(out, f.microsecond / 1000, 3);
  // The last three digits appear only when they aren't all zero: 123,000 microseconds give ".123",
  // and 5 give ".000005".
  if (f.microsecond % 1000 != 0) out = putDigits(out, f.microsecond % 1000, 3);
  return out;
}

// Used for the error about an offset that isn't whole minutes: 7509 seconds reads
// "2:05:09.000000".
QString durationText(int seconds) {
  const int sign = seconds < 0 ? -1 : 1;
  const int abs = seconds * sign;
  return QStringLiteral("%1%2:%3:%4.000000")
      .arg(sign < 0 ? QStringLiteral("-") : QString())
      .arg(abs / 3600)
      .arg((abs % 3600) / 60, 2, 10, QLatin1Char('0'))
      .arg(abs % 60, 2, 10, QLatin1Char('0'));
}

// The month must be 1 to 12, as it indexes the table; callers check it first. 2024 and 2000 are
// leap years, 1900 is not.
int daysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool parseIsoFields(QStringView text, DateTime::Fields& f) {
  // YYYY-MM-DD, optionally followed by T or blank and HH:MM[:SS[.fraction]]
  static const QRegularExpression iso(QStringLiteral(
      "^([+-]?\\d{4,6})-(\\d{2})-(\\d{2})(?:[T ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,](\\d{1,9}))?)?)?$"));
  const auto m = iso.match(text.toString());
  if (!m.hasMatch()) return false;
  f.year = m.captured(1).toInt();
  f.month = m.captured(2).toInt();
  f.day = m.captured(3).toInt();
  // Parts that are missing count as zero, so a bare date means midnight.
  f.hour = m.capturedLength(4) ? m.captured(4).toInt() : 0;
  f.minute = m.capturedLength(5) ? m.captured(5).toInt() : 0;
  f.second = m.capturedLength(6) ? m.captured(6).toInt() : 0;
  QString fraction = m.captured(7);
  // Pads or cuts the fraction to microseconds: "5" becomes 500000 and "1234567" becomes 123456,
  // without rounding.
  fraction = (fraction + QStringLiteral("000000")).left(6);
  f.microsecond = fraction.toInt();
  // The month test must stay ahead of daysInMonth, whose table it guards. On failure `f` already
  // holds the rejected fields.
  return f.month >= 1 && f.month <= 12 && f.day >= 1 && f.day <= daysInMonth(f.year, f.month) && f.hour <= 23 &&
         f.minute <= 59 && f.second <= 59;
}

// The instant of stored fields less an offset, or none when it leaves the 64-bit microsecond
// range (years beyond about ±292,277).
std::optional<int64_t> storedMicros(const DateTime::Fields& f, int offsetSeconds) {
  // Summed in 128 bits so that nothing overflows before the range check; a six-digit year such as
  // 999999 matches the pattern but doesn't fit.
  const __int128 days = daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day));
  const __int128 seconds = days * 86400 + f.hour * 3600 + f.minute * 60 + f.second - offsetSeconds;
  const __int128 micros = seconds * kMicrosPerSecond + f.microsecond;
  if (micros > std::numeric_limits<int64_t>::max() || micros < std::numeric_limits<int64_t>::min()) return std::nullopt;
  return static_cast<int64_t>(micros);
}

// The stored form as written by toStorageText ("YYYY-MM-DDTHH:MM:SS.fff" with three or six
// fraction digits, then " +hh:mm" or "Z"), read without the general parser: the columns of a
// large read are nearly all in it. Answers false for any other text, which the general parser
// then reads; a text in this form whose fields are out of range is refused by it as well.
bool readCanonicalStorageText(QStringView text, int64_t& micros, bool& utc) {
  const qsizetype length = text.size();
  qsizetype fraction = 0;
  // The date and time with three fraction digits take 23 characters; "Z" makes 24 and " +hh:mm"
  // makes 30. Six fraction digits add three to each.
  if (length == 30 || length == 24) {
    fraction = 3;
  } else if (length == 33 || length == 27) {
    fraction = 6;
  } else {
    return false;
  }
  // Only a guess from the length, confirmed below by the "Z" itself. `utc` may thus be set even
  // when the answer is false, while `micros` is written only on success.
  utc = length == 24 || length == 27;
  // Accepts ASCII digits only and leaves `out` alone on failure.
  const auto digits = [&](qsizetype from, qsizetype count, int& out) {
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
      const char16_t c = text[i].unicode();
      if (c < u'0' || c > u'9') return false;
      value = value * 10 + (c - u'0');
    }
    out = value;
    return true;
  };
  const auto is = [&](qsizetype at, char16_t c) { return text[at].unicode() == c; };
  DateTime::Fields f;
  if (!digits(0, 4, f.year) || !is(4, u'-') || !digits(5, 2, f.month) || !is(7, u'-') || !digits(8, 2, f.day) ||
      !is(10, u'T') || !digits(11, 2, f.hour) || !is(13, u':') || !digits(14, 2, f.minute) || !is(16, u':') ||
      !digits(17, 2, f.second) || !is(19, u'.') || !digits(20, fraction, f.microsecond)) {
    return false;
  }
  // Three digits are milliseconds: ".123" was read as 123 and becomes 123,000.
  if (fraction == 3) f.microsecond *= 1000;
  if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > daysInMonth(f.year, f.month) || f.hour > 23 || f.minute > 59 ||
      f.second > 59) {
    return false;
  }
  const qsizetype zone = 20 + fraction;
  int offset = 0;
  if (utc) {
    if (!is(zone, u'Z')) return false;
  } else {
    int hours = 0;
    int minutes = 0;
    if (!is(zone, u' ') || !(is(zone + 1, u'+') || is(zone + 1, u'-')) || !digits(zone + 2, 2, hours) ||
        !is(zone + 4, u':') || !digits(zone + 5, 2, minutes) || hours > 23 || minutes > 59) {
      return false;
    }
    offset = hours * 3600 + minutes * 60;
    if (is(zone + 1, u'-')) offset = -offset;
  }
  const auto instant = storedMicros(f, offset);
  if (!instant) return false;
  micros = *instant;
  return true;
}

[[noreturn]] void refuseStoredText(QStringView text) {
  throw DataMappingError("Invalid date-time text: " + text.toString().toStdString());
}

}  // namespace

DateTime DateTime::now() {
  const auto since = std::chrono::system_clock::now().time_since_epoch();
  return {std::chrono::duration_cast<std::chrono::microseconds>(since).count(), false};
}

DateTime DateTime::nowUtc() { return now().toUtc(); }

DateTime DateTime::fromMicrosecondsSinceEpoch(int64_t micros, bool utc) { return {micros, utc}; }

DateTime DateTime::fromMillisecondsSinceEpoch(int64_t millis, bool utc) {
  return {millis * 1000, utc};
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second,
                         int millisecond, int microsecond) {
  Fields f{year, month, day, hour, minute, second, millisecond * 1000 + microsecond};
  return {localMicrosFromFields(f), false};
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second,
                       int millisecond, int microsecond) {
  Fields f{year, month, day, hour, minute, second, millisecond * 1000 + microsecond};
  return {utcMicrosFromFields(f), true};
}

// QDateTime carries milliseconds, so the microseconds below them are zero. Any time spec other
// than UTC comes out as local; the instant stays the same.
DateTime DateTime::fromQDateTime(const QDateTime& value) {
  return {value.toMSecsSinceEpoch() * 1000, value.timeSpec() == Qt::UTC};
}

// Floors, so one microsecond before the epoch is millisecond -1, not 0.
int64_t DateTime::millisecondsSinceEpoch() const { return floorDiv(micros_, 1000); }

// Moves the calendar date and keeps the wall-clock time, so for a local value the elapsed time may
// differ from 24 hours per day across a clock change.
DateTime DateTime::addDays(int days) const {
  Fields f = fields();
  const int64_t d = daysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) + days;
  civilFromDays(d, f.year, f.month, f.day);
  return {utc_ ? utcMicrosFromFields(f) : localMicrosFromFields(f), utc_};
}

// Looked up anew for the value's own instant, so a summer and a winter value may give different
// offsets.
int DateTime::offsetSeconds() const {
  return utc_ ? 0 : localOffsetAt(floorDiv(micros_, kMicrosPerSecond));
}

DateTime::Fields DateTime::fields() const {
  return fieldsFromUtcMicros(micros_ + static_cast<int64_t>(offsetSeconds()) * kMicrosPerSecond);
}

QString DateTime::toStorageText() const {
  char buf[48];
  char* out = buf;
  if (utc_) {
    out = putDateTime(out, fieldsFromUtcMicros(micros_), 'T');
    *out++ = 'Z';
  } else {
    const int offset = offsetSeconds();
    // The stored form has room for hours and minutes only; writing an offset with seconds would
    // change the instant on reading, so it is refused.
    if (offset % 60 != 0) {
      throw DataMappingError(
          ("Cannot be mapped to SQL: Invalid UTC offset " + durationText(offset)).toStdString());
    }
    out = putDateTime(out, fieldsFromUtcMicros(micros_ + static_cast<int64_t>(offset) * kMicrosPerSecond), 'T');
    *out++ = ' ';
    *out++ = offset < 0 ? '-' : '+';
    // The sign is already written, so the magnitude is split: -12,600 seconds is 210 minutes and
    // gives "-03:30".
    const int absMinutes = std::abs(offset) / 60;
    out = putDigits(out, absMinutes / 60, 2);
    *out++ = ':';
    out = putDigits(out, absMinutes % 60, 2);
  }
  return QString::fromLatin1(buf, static_cast<int>(out - buf));
}

DateTime DateTime::fromStorageText(QStringView text) {
  // Demands a time before the sign; otherwise the "-01" that ends the bare date "2024-05-01" would
  // be taken for an offset.
  static const QRegularExpression withOffset(QStringLiteral(
      "^(.*\\d{2}:\\d{2}(?::\\d{2}(?:[.,]\\d+)?)?) ?([+-])(\\d{2})(?::?(\\d{2}))?$"));
  const QStringView trimmed = text.trimmed();
  int64_t canonicalMicros = 0;
  bool canonicalUtc = false;
  if (readCanonicalStorageText(trimmed, canonicalMicros, canonicalUtc)) return {canonicalMicros, canonicalUtc};
  Fields f;
  const auto m = withOffset.match(trimmed.toString());
  if (m.hasMatch()) {
    if (!parseIsoFields(m.capturedView(1), f)) refuseStoredText(trimmed);
    const int hours = m.capturedView(3).toInt();
    const int minutes = m.capturedLength(4) ? m.capturedView(4).toInt() : 0;
    if (hours > 23 || minutes > 59) refuseStoredText(trimmed);
    int offset = hours * 3600 + minutes * 60;
    if (m.capturedView(2) == QLatin1String("-")) offset = -offset;
    const auto micros = storedMicros(f, offset);
    if (!micros) refuseStoredText(trimmed);
    // The offset only fixes the instant and is not kept: the value is local even for "+00:00", and
    // shows the system zone's time.
    return {*micros, false};
  }
  QStringView body = trimmed;
  // With or without "Z", a text that has no offset is read as UTC.
  if (body.endsWith(QLatin1Char('Z')) || body.endsWith(QLatin1Char('z'))) body.chop(1);
  if (!parseIsoFields(body, f)) refuseStoredText(trimmed);
  const auto micros = storedMicros(f, 0);
  if (!micros) refuseStoredText(trimmed);
  return {*micros, true};
}

// A local value gets no zone mark, so fromStorageText would read this text as UTC; use
// toStorageText for anything that must be read back.
QString DateTime::toIso8601() const {
  char buf[40];
  char* out = putDateTime(buf, fields(), 'T');
  if (utc_) *out++ = 'Z';
  return QString::fromLatin1(buf, static_cast<int>(out - buf));
}

QString DateTime::toDisplayText() const {
  char buf[40];
  char* out = putDateTime(buf, fields(), ' ');
  if (utc_) *out++ = 'Z';
  return QString::fromLatin1(buf, static_cast<int>(out - buf));
}

// Drops what lies below the millisecond, so a trip through QDateTime doesn't return an equal
// instant when microseconds were set.
QDateTime DateTime::toQDateTime() const {
  return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), utc_ ? Qt::UTC : Qt::LocalTime);
}

// The flag changes the hash, so one instant hashes differently as UTC and as local; equality has
// to tell the two apart as well, or hash lookups would miss.
size_t qHash(const DateTime& value, size_t seed) {
  return ::qHash(value.microsecondsSinceEpoch(), seed) ^ (value.isUtc() ? 0x9e3779b9U : 0U);
}

void PrintTo(const DateTime& value, std::ostream* os) { *os << value.toDisplayText().toStdString(); }

}  // namespace orvanta
