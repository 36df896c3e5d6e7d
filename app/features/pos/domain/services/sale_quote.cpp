/*
 * Hands the cart's figures to the invoice and loyalty arithmetic and adds none of its own;
 * withPoints starts from a quote such as ofCart returns.
 */
#include "features/pos/domain/services/sale_quote.h"

#include "features/customers/domain/services/loyalty_ledger.h"

namespace orvanta {

std::optional<InvoiceQuote> SaleQuote::ofCart(const std::vector<int64_t>& lineTotals, int64_t tax, int64_t total) {
  return InvoiceCalculator::headerIdentity(lineTotals, tax, total);
}

InvoiceQuote SaleQuote::withPoints(const InvoiceQuote& cart, const std::vector<int64_t>& lineTotals,
                                   int64_t pointsValue) {
  return LoyaltyLedger::discountedInvoice(cart, lineTotals, pointsValue);
}

}  // namespace orvanta
