#pragma once

#include "core/utils/digits.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// Readers of numbers typed with any of the three digit sets (ASCII, Arabic-Indic, Extended
// Arabic-Indic); the folding itself is normalizeDigits.

// Trimmed and folded without the separator mapping (barcodes, phones); none when empty.
[[nodiscard]] std::optional<QString> normalizeOptionalDigits(const std::optional<QString>& text);

// Folded, trimmed, then an optional sign and one or more digits; none when it does not read or
// does not fit in 64 bits.
[[nodiscard]] std::optional<int64_t> tryParseIntInput(const QString& text);

// Folded, trimmed, then a decimal number with an optional sign and exponent ("1.5", ".5", "2.",
// "1e3"); none when it does not read or is not finite.
[[nodiscard]] std::optional<double> tryParseDoubleInput(const QString& text);

}  // namespace orvanta
