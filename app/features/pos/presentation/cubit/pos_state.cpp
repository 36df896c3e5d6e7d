/*
 * Computes the cart's figures anew on each read from the line totals and the tax fraction; none is
 * stored. quoteOf serves both the displayed amounts and cartRefusal, so a cart is refused exactly
 * when its subtotal, tax and total would read 0 for want of a quote. checkoutQuote starts from the
 * same figures and takes the redeemed points off them.
 */
#include "features/pos/presentation/cubit/pos_state.h"

#include "core/error/exceptions.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/tax_policy.h"
#include "features/pos/domain/services/sale_quote.h"

#include <algorithm>
#include <stdexcept>

namespace orvanta {

bool isSellable(const Product& product) { return product.isActive && !product.isDeleted && product.quantity > 0; }

namespace {

std::optional<InvoiceQuote> quoteOf(const std::vector<SaleItem>& cart, double taxFraction) {
  std::vector<int64_t> lines;
  lines.reserve(cart.size());
  for (const SaleItem& line : cart) lines.push_back(line.total);
  try {
    return InvoiceCalculator::quote(lines, TaxPolicy::basisPointsFromFraction(taxFraction));
  } catch (const ValidationException&) {
    return std::nullopt;  // a sum past the range
  } catch (const std::invalid_argument&) {
    return std::nullopt;  // a negative line, which no cart line is
  }
}

}  // namespace

std::optional<QString> cartRefusal(const std::vector<SaleItem>& cart, double taxFraction) {
  if (quoteOf(cart, taxFraction)) return std::nullopt;
  return QStringLiteral("إجمالي الفاتورة أكبر من الحد الذي يمكن حسابه");
}

std::optional<InvoiceQuote> PosState::cartQuote() const { return quoteOf(cartItems, taxFraction); }

int64_t PosState::subtotal() const {
  const std::optional<InvoiceQuote> quote = cartQuote();
  return quote ? quote->subtotal : 0;
}

int64_t PosState::tax() const {
  const std::optional<InvoiceQuote> quote = cartQuote();
  return quote ? quote->tax : 0;
}

int64_t PosState::total() const {
  const std::optional<InvoiceQuote> quote = cartQuote();
  return quote ? quote->total : 0;
}

CheckoutQuote PosState::checkoutQuote(int64_t pointsValue) const {
  std::vector<int64_t> lines;
  lines.reserve(cartItems.size());
  for (const SaleItem& line : cartItems) lines.push_back(line.total);
  const std::optional<InvoiceQuote> whole = cartQuote();
  // No quote gives an all-zero answer, in line with what subtotal(), tax() and total() read.
  if (!whole) return {};
  const int64_t cartTax = whole->tax;
  const int64_t cartTotal = whole->total;
  // The cart without any points: a discount of 0 and the plain figures, returned where the points
  // cannot be applied.
  const CheckoutQuote unreduced{whole->subtotal, 0, cartTax, cartTotal};
  const std::optional<InvoiceQuote> cart = SaleQuote::ofCart(lines, cartTax, cartTotal);
  if (!cart) return unreduced;  // a cart the write refuses as it stands
  // With a total of 5000, a points value of 6000 counts as 5000 and -10 as 0. The inner max keeps
  // the upper bound from falling below 0, which std::clamp does not allow.
  const int64_t points = std::clamp<int64_t>(pointsValue, 0, std::max<int64_t>(cartTotal, 0));
  try {
    const InvoiceQuote sold = SaleQuote::withPoints(*cart, lines, points);
    return {sold.subtotal, sold.discount, sold.tax, sold.total};
  } catch (const std::invalid_argument&) {
    return unreduced;  // lines that cannot carry the discount; the write refuses them too
  }
}

int64_t PosState::itemCount() const {
  // Counts units, not lines: 2 of one product and 3 of another give 5.
  int64_t count = 0;
  for (const SaleItem& line : cartItems) count += line.quantity;
  return count;
}

int64_t PosState::quantityInCart(const QString& productId) const {
  int64_t n = 0;
  for (const SaleItem& line : cartItems) {
    if (line.productId == productId) n += line.quantity;
  }
  return n;
}

}  // namespace orvanta
