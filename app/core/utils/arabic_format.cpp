/*
 * Turns money, numbers, dates, times and durations into Arabic-Indic display text. Most formatters
 * build ASCII digits first and map them through toArabicDigits; formatMoney writes the Arabic
 * digits directly, and the currency forms build on it. The 24-hour date with time and the ISO form
 * pass through joinFigures, which adds the direction marks. The functions share constants only and
 * keep no state between calls.
 */
#include "core/utils/arabic_format.h"

#include "core/utils/bidi_text.h"

#include <cmath>
#include <limits>

namespace orvanta {
namespace {

constexpr char16_t kGroupSeparator = 0x066C;
constexpr char16_t kDecimalSeparator = 0x066B;
constexpr char16_t kArabicZero = 0x0660;

// Expects bare digits, without sign or decimals. A separator goes before a digit when the count
// from it to the end is a multiple of three: "1234567" breaks at i = 1 (6 left) and i = 4 (3
// left).
QString groupThousands(const QString& digits) {
  QString out;
  out.reserve(digits.size() + digits.size() / 3);
  const qsizetype n = digits.size();
  for (qsizetype i = 0; i < n; ++i) {
    if (i > 0 && (n - i) % 3 == 0) out += QChar(kGroupSeparator);
    out += digits[i];
  }
  return out;
}

QString pad2(int64_t v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

constexpr char16_t kLeftToRightMark = 0x200E;

}  // namespace

QString toArabicDigits(const QString& text) {
  QString out = text;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    // 1584 is the distance from '0' (48) to U+0660 (1632), so '7' (55) becomes 1639, U+0667.
    if (u >= u'0' && u <= u'9') c = QChar(static_cast<char16_t>(u + 1584));
  }
  return out;
}

// Written straight in Arabic digits into one buffer: a list formats an amount for each of its
// rows, and the text's steps (digits, groups, padding, digit mapping) each cost an allocation.
QString formatMoney(Money value) {
  const int64_t p = value.piastres();
  // Negated in unsigned arithmetic, because the magnitude of the most negative int64_t does not
  // fit in the signed type.
  const uint64_t magnitude = p < 0 ? 0 - static_cast<uint64_t>(p) : static_cast<uint64_t>(p);
  // The largest magnitude, 2^63 piastres, has 17 digits of pounds, so 20 places are enough.
  char16_t whole[20];  // the pounds' digits, last first
  int count = 0;
  uint64_t pounds = magnitude / 100;
  // Runs at least once, so an amount below one pound still shows a zero: 5 piastres give "٠٫٠٥".
  do {
    whole[count++] = static_cast<char16_t>(kArabicZero + pounds % 10);
    pounds /= 10;
  } while (pounds != 0);
  QString out;
  // Sign, digits, separators, three places for the decimals, then the space and suffix that
  // formatMoneyWithCurrency appends, so that it need not grow the text.
  out.reserve(1 + count + count / 3 + 3 + 1 + static_cast<qsizetype>(std::char_traits<char16_t>::length(kCurrencySuffix)));
  if (p < 0) out += QLatin1Char('-');
  for (int i = count - 1; i >= 0; --i) {
    out += QChar(whole[i]);
    // Here i is the number of pound digits still to come: for 1234567 pounds a separator follows
    // at i = 6 and i = 3.
    if (i > 0 && i % 3 == 0) out += QChar(kGroupSeparator);
  }
  const auto cents = static_cast<unsigned>(magnitude % 100);
  out += QChar(kDecimalSeparator);
  out += QChar(static_cast<char16_t>(kArabicZero + cents / 10));
  out += QChar(static_cast<char16_t>(kArabicZero + cents % 10));
  return out;
}

QString formatMoneyWithCurrency(Money value) {
  QString out = formatMoney(value);
  out += QLatin1Char(' ');
  out += QStringView(kCurrencySuffix);
  return out;
}

QString formatPiastresWithCurrency(int64_t piastres) { return formatMoneyWithCurrency(Money::fromPiastres(piastres)); }

QString formatNumber(double value, int fractionDigits) {
  // The sign is taken off first, as groupThousands would count it as a digit.
  const QString fixed = QString::number(std::fabs(value), 'f', fractionDigits);
  const qsizetype point = fixed.indexOf(QLatin1Char('.'));
  QString out = groupThousands(point < 0 ? fixed : fixed.left(point));
  if (point >= 0) out += QChar(kDecimalSeparator) + fixed.mid(point + 1);
  bool anyNonZero = false;
  // Judged on the rounded text, not on the value: -0.4 without decimals is "0" and gets no minus,
  // -0.6 is "1" and does.
  for (QChar c : fixed) anyNonZero = anyNonZero || (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
  if (value < 0 && anyNonZero) out.prepend(QLatin1Char('-'));
  return toArabicDigits(out);
}

QString formatSignedPiastresWithCurrency(QChar sign, int64_t piastres) {
  // The magnitude of the most negative amount does not fit in 64 bits; it keeps its own minus.
  if (piastres == std::numeric_limits<int64_t>::min()) return formatPiastresWithCurrency(piastres);
  // The caller's sign replaces the amount's own: '-' with -750 and '-' with 750 both give "- ٧٫٥٠
  // ج.م".
  return sign + QLatin1Char(' ') + formatPiastresWithCurrency(piastres < 0 ? -piastres : piastres);
}

QString formatPercent(double value, int fractionDigits) {
  return formatNumber(value, fractionDigits) + QChar(0x066A);
}

QString formatDate(const DateTime& value) {
  const DateTime::Fields f = value.fields();
  return toArabicDigits(QStringLiteral("%1/%2/%3")
                            .arg(f.year, 4, 10, QLatin1Char('0'))
                            .arg(f.month, 2, 10, QLatin1Char('0'))
                            .arg(f.day, 2, 10, QLatin1Char('0')));
}

QString formatTime(const DateTime& value, bool twelveHour) {
  const DateTime::Fields f = value.fields();
  if (!twelveHour) return toArabicDigits(pad2(f.hour) + QLatin1Char(':') + pad2(f.minute));
  // Hour 0 becomes 12 with "ص", 12 stays 12 with "م", and 13 becomes 1 with "م".
  const int hour = f.hour % 12 == 0 ? 12 : f.hour % 12;
  const QString suffix = f.hour < 12 ? QStringLiteral("ص") : QStringLiteral("م");
  return toArabicDigits(pad2(hour) + QLatin1Char(':') + pad2(f.minute)) + QLatin1Char(' ') + suffix;
}

QString joinFigures(const QString& first, const QString& separator, const QString& second) {
  QString out;
  out.reserve(first.size() + separator.size() + second.size() + 2);
  out += first;
  out += QChar(kLeftToRightMark);
  out += separator;
  out += QChar(kLeftToRightMark);
  out += second;
  return out;
}

QString formatDateTime(const DateTime& value, bool twelveHour) {
  // The twelve-hour form is Arabic text: read from the right, the date, the time and its suffix,
  // the same in a line of either direction; marks would part the time from its suffix.
  if (twelveHour) return formatDate(value) + QLatin1Char(' ') + formatTime(value, true);
  return joinFigures(formatDate(value), QStringLiteral(" "), formatTime(value));
}

QString formatMonthYear(const DateTime& value) {
  static const char16_t* const kMonths[12] = {u"يناير", u"فبراير", u"مارس",  u"أبريل",  u"مايو",   u"يونيو",
                                              u"يوليو", u"أغسطس", u"سبتمبر", u"أكتوبر", u"نوفمبر", u"ديسمبر"};
  const DateTime::Fields f = value.fields();
  // The table is indexed from 0, so the month must lie in 1 to 12.
  return QString::fromUtf16(kMonths[f.month - 1]) + QLatin1Char(' ') + toArabicDigits(QString::number(f.year));
}

QString formatDuration(std::chrono::microseconds duration) {
  const int64_t us = duration.count();
  const uint64_t magnitude = us < 0 ? 0 - static_cast<uint64_t>(us) : static_cast<uint64_t>(us);
  const uint64_t totalSeconds = magnitude / 1000000;
  const uint64_t hours = totalSeconds / 3600;
  // Whole minutes less those already in the hours: 3725 seconds are 62 minutes and 1 hour, which
  // leaves 2 minutes, then 5 seconds.
  const uint64_t minutes = totalSeconds / 60 - 60 * hours;
  const uint64_t seconds = totalSeconds - 60 * (totalSeconds / 60);
  QString out = us < 0 ? QStringLiteral("-") : QString();
  out += QStringLiteral("%1:%2:%3")
             .arg(hours, 2, 10, QLatin1Char('0'))
             .arg(minutes, 2, 10, QLatin1Char('0'))
             .arg(seconds, 2, 10, QLatin1Char('0'));
  return toArabicDigits(out);
}

QString formatIsoMinute(const DateTime& value) {
  // Converted once for both parts: formatTime shows the fields as they are held, so passing it
  // `value` could pair a local date with a UTC time.
  const DateTime local = value.toLocal();
  const DateTime::Fields f = local.fields();
  const QString hyphen = QStringLiteral("-");
  const QString date =
      joinFigures(joinFigures(toArabicDigits(QStringLiteral("%1").arg(f.year, 4, 10, QLatin1Char('0'))), hyphen,
                              toArabicDigits(pad2(f.month))),
                  hyphen, toArabicDigits(pad2(f.day)));
  return leftToRightIsolate(joinFigures(date, QStringLiteral(" "), formatTime(local)));
}

}  // namespace orvanta
