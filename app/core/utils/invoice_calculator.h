#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// One line's share of a header discount and tax, in piastres.
struct InvoiceLineAllocation {
  int64_t discount = 0;
  int64_t tax = 0;

  friend bool operator==(const InvoiceLineAllocation&, const InvoiceLineAllocation&) = default;
};

// An invoice header and its per-line shares, in input order. total = subtotal − discount + tax,
// and the line shares add up to the header discount and tax exactly.
struct InvoiceQuote {
  int64_t subtotal = 0;
  int64_t discount = 0;
  int64_t net = 0;
  int64_t tax = 0;
  int64_t total = 0;
  std::vector<InvoiceLineAllocation> lines;

  friend bool operator==(const InvoiceQuote&, const InvoiceQuote&) = default;
};

void PrintTo(const InvoiceLineAllocation& line, std::ostream* os);
void PrintTo(const InvoiceQuote& quote, std::ostream* os);

// Exact integer arithmetic of every bill, in piastres.
//
// Rounding, by name:
//   taxOnNet                          half up on the exact product net × bps / 10000
//   splitByWeight, tryAllocate,       largest remainder: truncated shares, then the leftover
//   allocate, quote, headerIdentity   piastres one each by remainder, ties to the lower index
//   cumulativeShare, refundShare      truncated; the last units carry the rest
//
// Failures: a call outside an operation's contract throws std::invalid_argument with the English
// message of that rule (callers check rates and amounts first and report their own codes).
// Products are formed in 128 bits; a sum or result outside 64 bits throws ValidationException
// "MONEY_ARITHMETIC_OVERFLOW".
class InvoiceCalculator {
 public:
  InvoiceCalculator() = delete;

  // net >= 0 and 0 <= rateBps <= 10000.
  [[nodiscard]] static int64_t taxOnNet(int64_t net, int64_t rateBps);
  // Shares that add up to `amount`, or all zeros when the weights cannot carry it. Never fails
  // on its inputs.
  [[nodiscard]] static std::vector<int64_t> splitByWeight(int64_t amount, const std::vector<int64_t>& weights);
  // The discount over the line amounts, then the tax over the line nets; none when a value is
  // negative, the discount exceeds the lines or a non-zero amount has no weight to rest on.
  [[nodiscard]] static std::optional<InvoiceQuote> tryAllocate(int64_t discount, int64_t tax,
                                                               const std::vector<int64_t>& lineAmounts);
  [[nodiscard]] static InvoiceQuote allocate(int64_t discount, int64_t tax, const std::vector<int64_t>& lineAmounts);
  // No discount; the tax of taxOnNet on the line sum.
  [[nodiscard]] static InvoiceQuote quote(const std::vector<int64_t>& lineAmounts, int64_t rateBps);
  // The quote when lines + tax == total, else none.
  [[nodiscard]] static std::optional<InvoiceQuote> headerIdentity(const std::vector<int64_t>& lineAmounts,
                                                                  int64_t headerTax, int64_t headerTotal);
  // The part of a line's allocation carried by its first `units` units.
  [[nodiscard]] static int64_t cumulativeShare(int64_t allocation, int64_t quantity, int64_t units);
  // The part carried by the units returned now, after `alreadyReturned` units.
  [[nodiscard]] static int64_t refundShare(int64_t allocation, int64_t alreadyReturned, int64_t quantity,
                                           int64_t returnedNow);
};

}  // namespace orvanta
