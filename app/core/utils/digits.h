#pragma once

#include <QString>

namespace orvanta {

// Folds the digits people type on Arabic keyboards into ASCII: Arabic-Indic (U+0660..U+0669) and
// Extended Arabic-Indic (U+06F0..U+06F9) digits become "0".."9". With `separators` the Arabic
// decimal separator U+066B becomes "."; with `groupingAsComma` the Arabic thousands separator
// U+066C and the Arabic comma U+060C become ",". Every other character is kept. Never fails.
[[nodiscard]] QString normalizeDigits(const QString& text, bool separators = true, bool groupingAsComma = false);

}  // namespace orvanta
