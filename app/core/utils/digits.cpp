/*
 * Copies text one UTF-16 unit at a time and writes exactly one unit for each, so the result keeps
 * the length and the character positions of the input.
 */
#include "core/utils/digits.h"

namespace orvanta {

QString normalizeDigits(QStringView text, DigitNormalization options) {
  QString out;
  out.reserve(text.size());
  for (const QChar c : text) {
    const char16_t u = c.unicode();
    if (const int digit = digitValue(u); digit >= 0) {
      out += QChar(u'0' + digit);
    } else if (options.separators && u == 0x066B) {
      out += QLatin1Char('.');
    } else if (options.groupingAsComma && (u == 0x066C || u == 0x060C)) {
      out += QLatin1Char(',');
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace orvanta
