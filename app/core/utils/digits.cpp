#include "core/utils/digits.h"

namespace orvanta {

QString normalizeDigits(const QString& text, bool separators, bool groupingAsComma) {
  QString out = text;
  // Every character that changes lies in the Basic Multilingual Plane, so code units will do:
  // surrogate halves are outside every replaced range and are copied as they are.
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    if (u >= 0x0660 && u <= 0x0669) {
      c = QChar(u'0' + (u - 0x0660));
    } else if (u >= 0x06F0 && u <= 0x06F9) {
      c = QChar(u'0' + (u - 0x06F0));
    } else if (separators && u == 0x066B) {
      c = QLatin1Char('.');
    } else if (groupingAsComma && (u == 0x066C || u == 0x060C)) {
      c = QLatin1Char(',');
    }
  }
  return out;
}

}  // namespace orvanta
