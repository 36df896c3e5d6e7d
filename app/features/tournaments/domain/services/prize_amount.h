#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// The amount in piastres that a tournament's free-text prize pays when its final is decided; 0
// pays nothing. The first number of the text counts, in any digit set: one or more digits,
// optionally one "." or "," and more digits. A comma followed by exactly three digits groups
// thousands ("1,500" is 1500 pounds), any other comma is a decimal point ("12,5" is 12.50).
// Only the first group is read, so "10,000,000" pays 10,000 pounds: the result dialog shows this
// amount before the final is saved. A number beyond the money range pays nothing.
[[nodiscard]] int64_t prizeAmountPiastres(const std::optional<QString>& prize);

}  // namespace orvanta
