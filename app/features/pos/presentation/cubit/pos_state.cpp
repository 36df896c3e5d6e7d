#include "features/pos/presentation/cubit/pos_state.h"

#include "core/utils/invoice_calculator.h"
#include "core/utils/tax_policy.h"
#include "features/pos/domain/services/sale_quote.h"

#include <algorithm>
#include <stdexcept>

namespace orvanta {

bool isSellable(const Product& product) { return product.isActive && !product.isDeleted && product.quantity > 0; }

int64_t PosState::subtotal() const {
  int64_t sum = 0;
  for (const SaleItem& line : cartItems) sum += line.total;
  return sum;
}

int64_t PosState::tax() const {
  std::vector<int64_t> lines;
  lines.reserve(cartItems.size());
  for (const SaleItem& line : cartItems) lines.push_back(line.total);
  return InvoiceCalculator::quote(lines, TaxPolicy::basisPointsFromFraction(taxFraction)).tax;
}

CheckoutQuote PosState::checkoutQuote(int64_t pointsValue) const {
  std::vector<int64_t> lines;
  lines.reserve(cartItems.size());
  for (const SaleItem& line : cartItems) lines.push_back(line.total);
  const int64_t cartTax = tax();
  const int64_t cartTotal = subtotal() + cartTax;
  const CheckoutQuote unreduced{subtotal(), 0, cartTax, cartTotal};
  const std::optional<InvoiceQuote> cart = SaleQuote::ofCart(lines, cartTax, cartTotal);
  if (!cart) return unreduced;  // a cart the write refuses as it stands
  const int64_t points = std::clamp<int64_t>(pointsValue, 0, std::max<int64_t>(cartTotal, 0));
  try {
    const InvoiceQuote sold = SaleQuote::withPoints(*cart, lines, points);
    return {sold.subtotal, sold.discount, sold.tax, sold.total};
  } catch (const std::invalid_argument&) {
    return unreduced;  // lines that cannot carry the discount; the write refuses them too
  }
}

int64_t PosState::itemCount() const {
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
