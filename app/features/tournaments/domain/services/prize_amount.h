#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// What a tournament's free-text prize pays when its final is decided. The first number of the
// text counts, in any digit set, with its separators: digits, then any run of "." or "," each
// followed by digits. It is read by readWrittenAmount: "1,500" is 1,500 pounds, "12,5" is 12.50,
// "1,250.75" is 1,250.75 and "10,000,000" ten million. A number that does not read one way only
// ("1.250,75", "1.2.3") or is past the money range pays nothing and carries `problem`, the Arabic
// reason the new-tournament form refuses it with; a text without digits pays nothing, no problem.
struct PrizeAmount {
  int64_t piastres = 0;
  std::optional<QString> problem;
  friend bool operator==(const PrizeAmount&, const PrizeAmount&) = default;
};

[[nodiscard]] PrizeAmount readPrizeAmount(const std::optional<QString>& prize);

// "مبلغ الجائزة غير صالح"
[[nodiscard]] QString prizeAmountInvalidMessage();

}  // namespace orvanta
