#pragma once

#include <QString>
#include <QStringView>

namespace orvanta {

struct DigitNormalization {
  // U+066B ARABIC DECIMAL SEPARATOR becomes ".".
  bool separators = true;
  // U+066C ARABIC THOUSANDS SEPARATOR and U+060C ARABIC COMMA become ",".
  bool groupingAsComma = false;
};

// The value (0..9) of an ASCII, Arabic-Indic or extended Arabic-Indic digit; -1 for any other
// character.
[[nodiscard]] constexpr int digitValue(char16_t u) {
  if (u >= u'0' && u <= u'9') return u - u'0';
  if (u >= 0x0660 && u <= 0x0669) return u - 0x0660;
  if (u >= 0x06F0 && u <= 0x06F9) return u - 0x06F0;
  return -1;
}

// Arabic-Indic digits (U+0660..U+0669) and extended Arabic-Indic digits (U+06F0..U+06F9) become
// the ASCII digit of the same value; the separators as the options say; everything else is
// copied unchanged. Never fails.
[[nodiscard]] QString normalizeDigits(QStringView text, DigitNormalization options = {});

}  // namespace orvanta
