#include "features/pos/presentation/cubit/pos_state.h"

#include "core/utils/invoice_calculator.h"
#include "core/utils/tax_policy.h"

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
