#pragma once

#include "core/error/result.h"

#include <QString>
#include <QStringView>

#include <compare>
#include <concepts>
#include <cstdint>
#include <ostream>

namespace orvanta {

// An amount of Egyptian money as a signed 64-bit count of piastres (1/100 pound). Every amount
// of the system is one of these or its stored integer; there is no other unit.
//
// Conversions are kept apart by purpose:
//   storage  piastres() / fromPiastres()        the integer of every money column
//   input    parse() / format()                 plain ASCII text such as "-1234.50" for text fields
//   display  formatMoney() in arabic_format.h   Arabic-Indic digits, grouping and "٫"
//
// Rounding happens only in these operations, each rounding half away from zero:
//   parse              on the third decimal: "1.005" reads as 101, "-0.005" as -1
//   fromEgp(double)    on the real product pounds × 100
//   divideMoneyHalfUp  on the exact quotient
// Everything else is exact or fails.
//
// Failures:
//   parse                          a Failure (never an exception): "Invalid money amount", code
//                                  "MONEY_FORMAT_INVALID", details["source"] = the text as given;
//                                  also for a value outside the 64-bit piastre range
//   + - * unary-  abs  fromEgp     ValidationException "MONEY_ARITHMETIC_OVERFLOW" when the exact
//   checked...SignedInt64          result leaves the 64-bit range (also fromEgp of NaN or infinity)
//   checkedCostMultiply            ValidationException "NEGATIVE_COST_INPUT" for a negative input,
//                                  then as checkedMultiplySignedInt64
//   divideMoneyHalfUp              std::invalid_argument for a divisor of 0 (a caller's bug);
//                                  "MONEY_ARITHMETIC_OVERFLOW" for the one quotient that does not fit
class Money {
 public:
  constexpr Money() = default;

  [[nodiscard]] static constexpr Money fromPiastres(int64_t piastres) { return Money(piastres); }
  [[nodiscard]] static constexpr Money zero() { return Money(0); }
  // Whole pounds, exact.
  template <std::integral I>
  [[nodiscard]] static Money fromEgp(I pounds) {
    return fromPounds(static_cast<__int128>(pounds));
  }
  // Pounds as a real number, rounded half away from zero to the piastre.
  [[nodiscard]] static Money fromEgp(double pounds);
  // Staff input in any of the three digit sets, with "٫" or "." as the decimal point.
  [[nodiscard]] static Result<Money> parse(QStringView text);

  [[nodiscard]] constexpr int64_t piastres() const { return piastres_; }
  [[nodiscard]] constexpr bool isZero() const { return piastres_ == 0; }
  [[nodiscard]] constexpr bool isNegative() const { return piastres_ < 0; }
  [[nodiscard]] constexpr bool isPositive() const { return piastres_ > 0; }
  [[nodiscard]] Money abs() const;

  // Plain text for input fields: optional "-", pounds, ".", two digits; no grouping.
  [[nodiscard]] QString format() const;
  [[nodiscard]] QString toString() const { return format(); }

  [[nodiscard]] friend Money operator+(Money a, Money b) { return add(a, b); }
  [[nodiscard]] friend Money operator-(Money a, Money b) { return subtract(a, b); }
  [[nodiscard]] friend Money operator*(Money a, int64_t factor) { return multiply(a, factor); }
  [[nodiscard]] friend Money operator*(int64_t factor, Money a) { return multiply(a, factor); }
  [[nodiscard]] friend Money operator-(Money a) { return subtract(Money(), a); }
  Money& operator+=(Money other) { return *this = *this + other; }
  Money& operator-=(Money other) { return *this = *this - other; }

  friend constexpr bool operator==(Money, Money) = default;
  friend constexpr std::strong_ordering operator<=>(Money, Money) = default;

 private:
  constexpr explicit Money(int64_t piastres) : piastres_(piastres) {}
  static Money fromPounds(__int128 pounds);
  static Money add(Money a, Money b);
  static Money subtract(Money a, Money b);
  static Money multiply(Money a, int64_t factor);

  int64_t piastres_ = 0;
};

size_t qHash(Money value, size_t seed = 0);
void PrintTo(Money value, std::ostream* os);

// The code of every arithmetic overflow of money.
inline constexpr const char* kMoneyArithmeticOverflow = "MONEY_ARITHMETIC_OVERFLOW";
inline constexpr const char* kMoneyFormatInvalid = "MONEY_FORMAT_INVALID";

// Checked 64-bit arithmetic for sums and products that may leave the range. `description`
// names the computation in the failure message.
[[nodiscard]] int64_t checkedAddSignedInt64(int64_t a, int64_t b, const QString& description);
[[nodiscard]] int64_t checkedSubtractSignedInt64(int64_t a, int64_t b, const QString& description);
[[nodiscard]] int64_t checkedMultiplySignedInt64(int64_t a, int64_t b, const QString& description);
// An exact wider intermediate narrowed back to 64 bits.
[[nodiscard]] int64_t checkedSignedInt64(__int128 exact, const QString& description);
// The magnitude; fails only for the smallest 64-bit value.
[[nodiscard]] int64_t checkedAbsSignedInt64(int64_t value, const QString& description);
// quantity × unit cost, both non-negative.
[[nodiscard]] int64_t checkedCostMultiply(int64_t quantity, int64_t unitCost);

// value ÷ divisor rounded half away from zero, computed exactly (averages in reports).
[[nodiscard]] Money divideMoneyHalfUp(Money value, int64_t divisor);

}  // namespace orvanta
