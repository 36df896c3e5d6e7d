#pragma once

#include "core/utils/invoice_calculator.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// The figures a sale of a cart stores, in piastres. The checkout shows them before the cashier
// confirms and the sale write stores them, both through these two functions, so the customer,
// the receipt and the tax reports read the same discount and tax.
class SaleQuote {
 public:
  SaleQuote() = delete;

  // The cart as sent: its tax spread over the line totals, no discount. None unless the lines
  // and the tax add up to `total` (or a line is negative, or a tax rests on lines of 0).
  [[nodiscard]] static std::optional<InvoiceQuote> ofCart(const std::vector<int64_t>& lineTotals, int64_t tax,
                                                          int64_t total);
  // `cart` less `pointsValue` piastres of redeemed points (at most its total), taken out of net
  // and tax in proportion and spread over the lines again: the sale's stored discount, tax and
  // amount. Throws std::invalid_argument when the lines cannot carry the discount.
  [[nodiscard]] static InvoiceQuote withPoints(const InvoiceQuote& cart, const std::vector<int64_t>& lineTotals,
                                               int64_t pointsValue);
};

}  // namespace orvanta
