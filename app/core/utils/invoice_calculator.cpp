/*
 * Splits invoice discounts and taxes over lines in whole piastres, so that the shares add up
 * exactly to the header amounts. The discount is spread by line amount first, and the tax then by
 * what each line has left, so the order of the two steps matters. Products and sums are formed in
 * 128 bits before being narrowed. The refund functions divide one line's share over its returned
 * units by the same principle: rounding may move a piastre but never lose one.
 */
#include "core/utils/invoice_calculator.h"

#include "core/utils/money.h"

#include <QString>

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace orvanta {
namespace {

__int128 sumOf(const std::vector<int64_t>& values) {
  __int128 sum = 0;
  for (int64_t v : values) sum += v;
  return sum;
}

// Tells whether weightedAllocation can spread the amount without throwing. Zero fits any weights,
// even none; any other amount needs non-negative weights with a positive sum.
bool canCarry(int64_t amount, const std::vector<int64_t>& weights) {
  if (amount == 0) return true;
  if (weights.empty()) return false;
  if (std::any_of(weights.begin(), weights.end(), [](int64_t w) { return w < 0; })) return false;
  return sumOf(weights) > 0;
}

// Largest-remainder spread of a non-negative amount: truncated shares, then the leftover one
// piastre each along the lines ordered by remainder, largest first, ties to the lower index.
std::vector<int64_t> weightedAllocation(int64_t amount, const std::vector<int64_t>& weights) {
  std::vector<int64_t> shares(weights.size(), 0);
  if (amount == 0 || weights.empty()) return shares;
  if (std::any_of(weights.begin(), weights.end(), [](int64_t w) { return w < 0; })) {
    throw std::invalid_argument("weights must be non-negative");
  }
  const __int128 sum = sumOf(weights);
  if (sum < 1) throw std::invalid_argument("cannot allocate a positive amount across zero weights");
  std::vector<__int128> remainders(weights.size());
  __int128 given = 0;
  // Spreading 10 over weights 1, 2, 4 (sum 7) gives bases 1, 2, 5 with remainders 3, 6, 5. The 2
  // left over go to the second and third lines, making 1, 3, 6.
  for (size_t i = 0; i < weights.size(); ++i) {
    const __int128 a = static_cast<__int128>(weights[i]) * amount;
    const __int128 base = a / sum;
    shares[i] = static_cast<int64_t>(base);  // base <= amount
    remainders[i] = a - sum * base;
    given += base;
  }
  std::vector<size_t> order(weights.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) { return remainders[x] > remainders[y]; });
  // The remainders add up to leftover times sum and each is below sum, so more lines have a
  // non-zero remainder than there are piastres left. A line of weight zero therefore never
  // receives one.
  auto leftover = static_cast<int64_t>(amount - given);  // below the number of lines
  for (size_t k = 0; leftover > 0 && k < order.size(); ++k, --leftover) shares[order[k]] += 1;
  return shares;
}

int64_t checkedSum(const std::vector<int64_t>& values) {
  return checkedSignedInt64(sumOf(values), QStringLiteral("sum of invoice lines"));
}

}  // namespace

void PrintTo(const InvoiceLineAllocation& line, std::ostream* os) {
  *os << "{discount " << line.discount << ", tax " << line.tax << "}";
}

void PrintTo(const InvoiceQuote& quote, std::ostream* os) {
  *os << "InvoiceQuote(subtotal " << quote.subtotal << ", discount " << quote.discount << ", net " << quote.net
      << ", tax " << quote.tax << ", total " << quote.total << ", lines [";
  for (size_t i = 0; i < quote.lines.size(); ++i) {
    if (i > 0) *os << ", ";
    PrintTo(quote.lines[i], os);
  }
  *os << "])";
}

int64_t InvoiceCalculator::taxOnNet(int64_t net, int64_t rateBps) {
  if (net < 0 || rateBps < 0 || rateBps > 10000) throw std::invalid_argument("net and rateBps are out of range");
  const __int128 p = static_cast<__int128>(net) * rateBps;
  const __int128 q = p / 10000;
  const __int128 r = p - 10000 * q;
  // Rounds to the nearest piastre, halves upward: at 1000 basis points a net of 14 gives 1 and a
  // net of 15 gives 2.
  return static_cast<int64_t>(2 * r < 10000 ? q : q + 1);  // at most net
}

std::vector<int64_t> InvoiceCalculator::splitByWeight(int64_t amount, const std::vector<int64_t>& weights) {
  // Weights that cannot carry the amount give all zeros here instead of an exception, so in that
  // case the shares do not add up to the amount.
  if (!canCarry(amount, weights) || sumOf(weights) == 0) return std::vector<int64_t>(weights.size(), 0);
  if (amount >= 0) return weightedAllocation(amount, weights);
  // A negative amount (a refund's stored tax) is spread as its magnitude, so the shares still
  // add up to it.
  std::vector<int64_t> shares =
      weightedAllocation(checkedAbsSignedInt64(amount, QStringLiteral("split amount")), weights);
  for (int64_t& share : shares) share = -share;
  return shares;
}

// Lines of 100 and 300 with discount 40 and tax 36 get discounts 10 and 30, leaving nets 90 and
// 270, which take taxes 9 and 27; the total is 396.
std::optional<InvoiceQuote> InvoiceCalculator::tryAllocate(int64_t discount, int64_t tax,
                                                           const std::vector<int64_t>& lineAmounts) {
  if (discount < 0 || tax < 0) return std::nullopt;
  if (std::any_of(lineAmounts.begin(), lineAmounts.end(), [](int64_t v) { return v < 0; })) return std::nullopt;
  const int64_t subtotal = checkedSum(lineAmounts);
  if (subtotal < discount || !canCarry(discount, lineAmounts)) return std::nullopt;
  const std::vector<int64_t> lineDiscounts = weightedAllocation(discount, lineAmounts);
  std::vector<int64_t> lineNets(lineAmounts.size());
  // Stays non-negative: the discount is at most the subtotal, so no line's share, even rounded up,
  // exceeds its amount.
  for (size_t i = 0; i < lineAmounts.size(); ++i) lineNets[i] = lineAmounts[i] - lineDiscounts[i];
  // A discount equal to the subtotal leaves every net at zero, and then only a zero tax can be
  // placed.
  if (!canCarry(tax, lineNets)) return std::nullopt;
  const std::vector<int64_t> lineTaxes = weightedAllocation(tax, lineNets);

  InvoiceQuote quote;
  quote.subtotal = subtotal;
  quote.discount = discount;
  quote.net = subtotal - discount;
  quote.tax = tax;
  quote.total = checkedAddSignedInt64(quote.net, tax, QStringLiteral("invoice net + tax"));
  quote.lines.reserve(lineAmounts.size());
  for (size_t i = 0; i < lineAmounts.size(); ++i) quote.lines.push_back({lineDiscounts[i], lineTaxes[i]});
  return quote;
}

InvoiceQuote InvoiceCalculator::allocate(int64_t discount, int64_t tax, const std::vector<int64_t>& lineAmounts) {
  std::optional<InvoiceQuote> quote = tryAllocate(discount, tax, lineAmounts);
  if (!quote) throw std::invalid_argument("discount and tax cannot be allocated across these lines");
  return std::move(*quote);
}

InvoiceQuote InvoiceCalculator::quote(const std::vector<int64_t>& lineAmounts, int64_t rateBps) {
  const int64_t sum = checkedSum(lineAmounts);
  // Catches only a negative sum. A negative line outweighed by the others passes and is refused by
  // allocate.
  if (sum < 0) throw std::invalid_argument("discount must leave a non-negative net");
  return allocate(0, taxOnNet(sum, rateBps), lineAmounts);
}

std::optional<InvoiceQuote> InvoiceCalculator::headerIdentity(const std::vector<int64_t>& lineAmounts,
                                                              int64_t headerTax, int64_t headerTotal) {
  std::optional<InvoiceQuote> quote = tryAllocate(0, headerTax, lineAmounts);
  if (!quote || quote->total != headerTotal) return std::nullopt;
  return quote;
}

int64_t InvoiceCalculator::cumulativeShare(int64_t allocation, int64_t quantity, int64_t units) {
  if (quantity < 1 || allocation < 0) throw std::invalid_argument("quantity and allocation are out of range");
  if (units < 1) return 0;
  if (units >= quantity) return allocation;
  // Rounds down, so an allocation of 100 over 3 units reaches 33, 66 and, through the branch
  // above, the full 100.
  return static_cast<int64_t>(static_cast<__int128>(allocation) * units / quantity);  // below allocation
}

// Takes the difference of two running totals instead of rounding each return by itself. Returning
// 3 units one at a time from an allocation of 100 gives 33, 33 and 34, so successive returns add
// up to the whole allocation however they are grouped. Units beyond the quantity add nothing.
int64_t InvoiceCalculator::refundShare(int64_t allocation, int64_t alreadyReturned, int64_t quantity,
                                       int64_t returnedNow) {
  const int64_t through = checkedAddSignedInt64(alreadyReturned, returnedNow, QStringLiteral("returned units"));
  return cumulativeShare(allocation, quantity, through) - cumulativeShare(allocation, quantity, alreadyReturned);
}

}  // namespace orvanta
