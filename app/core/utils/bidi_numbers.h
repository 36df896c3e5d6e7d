#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

// `text` as it is drawn in a right-to-left line: every signed number ("-18.64", "−١٨٫٦٤", "+5",
// with its grouping and decimal marks) in a left-to-right isolate (LRI … PDI), so its sign stays
// on the left of the digits as written. A sign that joins two figures ("2024-05", "1+2") or stands
// alone ("١ - ٢") is no sign of a number and stays as it is. A percentage ("١٢٫٥٪", "-٣٪") is
// isolated with its percent sign, so every percentage reads left to right, sign, digits, "٪",
// whatever its sign. For drawing only: stored and compared texts never carry the isolates.
[[nodiscard]] inline QString isolateSignedNumbers(const QString& text) {
  const auto isSign = [](QChar c) {
    return c == QLatin1Char('-') || c == QChar(0x2212) || c == QLatin1Char('+');
  };
  const auto isFigureMark = [](QChar c) {
    return c == QLatin1Char('.') || c == QLatin1Char(',') || c == QChar(0x066B) || c == QChar(0x066C);
  };
  const auto isPercent = [](QChar c) { return c == QLatin1Char('%') || c == QChar(0x066A); };
  const auto opensIsolate = [](QChar c) {
    return c == QChar(0x2066) || c == QChar(0x200E) || c == QChar(0x202A) || c == QChar(0x202D);
  };
  const qsizetype n = text.size();
  QString out;
  qsizetype copied = 0;
  for (qsizetype i = 0; i < n; ++i) {
    const bool signedNumber = isSign(text[i]) && i + 1 < n && text[i + 1].isDigit();
    if (!signedNumber && !text[i].isDigit()) continue;
    const bool joined = i > 0 && (text[i - 1].isLetterOrNumber() || opensIsolate(text[i - 1]) || isSign(text[i - 1]) ||
                                  isFigureMark(text[i - 1]));
    qsizetype end = signedNumber ? i + 1 : i;
    while (end < n && (text[end].isDigit() || (isFigureMark(text[end]) && end + 1 < n && text[end + 1].isDigit()))) {
      ++end;
    }
    const bool percent = end < n && isPercent(text[end]);
    if (joined || (!signedNumber && !percent)) {
      i = end - 1;
      continue;
    }
    if (percent) ++end;
    out += QStringView(text).mid(copied, i - copied);
    out += QChar(0x2066);
    out += QStringView(text).mid(i, end - i);
    out += QChar(0x2069);
    copied = end;
    i = end - 1;
  }
  if (copied == 0) return text;
  out += QStringView(text).mid(copied);
  return out;
}

// Whether `text` is one amount followed by its currency, as formatMoneyWithCurrency writes it
// ("-١٬٢٣٤٫٥٠ ج.م", also a rate such as "١٢٫٠٠ ج.م/ساعة"). Such a text is drawn right to left
// with its signed figure isolated wherever it stands, so every screen shows an amount one way.
[[nodiscard]] inline bool isCurrencyAmount(QStringView text) {
  static constexpr char16_t kCurrency[] = u"ج.م";
  const QStringView currency(kCurrency, 3);
  qsizetype i = 0;
  const qsizetype n = text.size();
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QChar(0x2212))) ++i;
  const qsizetype digitsFrom = i;
  while (i < n && (text[i].isDigit() || text[i] == QLatin1Char('.') || text[i] == QLatin1Char(',') ||
                   text[i] == QChar(0x066B) || text[i] == QChar(0x066C))) {
    ++i;
  }
  if (i == digitsFrom || !text[digitsFrom].isDigit()) return false;
  if (i >= n || text[i] != QLatin1Char(' ')) return false;
  ++i;
  if (text.mid(i, currency.size()) != currency) return false;
  i += currency.size();
  return i == n || text[i] == QLatin1Char('/');
}

// The middle dot that parts two facts of a line ("منخفض · ٢") reads as an Arabic-Indic zero
// beside a figure ("٢٠"); it is drawn as a dash, which no digit resembles. Texts keep the dot.
inline constexpr char16_t kDrawnFactSeparator = 0x2014;

// `text` as the kit draws it: the separating middle dots replaced, and in a right-to-left line
// every signed number isolated (isolateSignedNumbers).
[[nodiscard]] inline QString drawnText(const QString& text, bool rightToLeft) {
  QString shown = text;
  if (shown.contains(QChar(0x00B7))) shown.replace(QChar(0x00B7), QChar(kDrawnFactSeparator));
  return rightToLeft ? isolateSignedNumbers(shown) : shown;
}

}  // namespace orvanta
