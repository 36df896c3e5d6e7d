/*
 * Parses date-time text with one anchored pattern, checks that the day and time exist, then builds
 * either a local time or a UTC instant shifted by its offset and converted to local.
 */
#include "core/backup/iso_date_time.h"

#include <QDate>
#include <QRegularExpression>
#include <QTime>

namespace orvanta {

std::optional<DateTime> parseIsoDateTime(QStringView text) {
  static const QRegularExpression pattern(QStringLiteral(
      "^([0-9]{4})-([0-9]{2})-([0-9]{2})(?:[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,]([0-9]{1,9}))?)?)?"
      "(Z|z|[+-][0-9]{2}:?[0-9]{2})?$"));
  const QRegularExpressionMatch match = pattern.match(text.toString());
  if (!match.hasMatch()) return std::nullopt;
  // Groups that did not match count as 0, so a date alone means midnight.
  const auto number = [&](int group) { return match.capturedView(group).isEmpty() ? 0 : match.capturedView(group).toInt(); };
  const int year = number(1), month = number(2), day = number(3);
  const int hour = number(4), minute = number(5), second = number(6);
  if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second)) return std::nullopt;
  int micros = 0;
  if (const QStringView fraction = match.capturedView(7); !fraction.isEmpty()) {
    // Padding gives the fraction its scale: ".5" becomes 500000 microseconds, not 5. Digits past
    // the sixth are cut off, not rounded.
    micros = fraction.left(6).toString().leftJustified(6, QLatin1Char('0')).toInt();
  }
  const QStringView zone = match.capturedView(8);
  if (zone.isEmpty()) return DateTime::local(year, month, day, hour, minute, second, 0, micros);
  DateTime instant = DateTime::utc(year, month, day, hour, minute, second, 0, micros);
  if (zone != u"Z" && zone != u"z") {
    const QString digits = zone.mid(1).toString().remove(QLatin1Char(':'));
    const int offset = digits.left(2).toInt() * 3600 + digits.mid(2).toInt() * 60;
    // A positive offset is ahead of UTC and is subtracted: 12:00+03:00 loses 10800 seconds and
    // becomes 09:00 UTC.
    instant = instant.addSeconds(zone.front() == u'+' ? -offset : offset);
  }
  return instant.toLocal();
}

}  // namespace orvanta
