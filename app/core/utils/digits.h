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

// Arabic-Indic digits (U+0660..U+0669) and extended Arabic-Indic digits (U+06F0..U+06F9) become
// the ASCII digit of the same value; the separators as the options say; everything else is
// copied unchanged. Never fails.
[[nodiscard]] QString normalizeDigits(QStringView text, DigitNormalization options = {});

}  // namespace orvanta
