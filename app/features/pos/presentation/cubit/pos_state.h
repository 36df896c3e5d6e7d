#pragma once

#include "core/services/running_sessions_source.h"
#include "features/inventory/domain/entities/product.h"
#include "core/utils/invoice_calculator.h"
#include "features/pos/domain/entities/sale.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// The outcome of one barcode scan.
enum class PosScanResult { added, notFound, outOfStock, duplicateIgnored };

// The figures a checkout of the cart will store, shown before the cashier confirms: with
// redeemed points their value leaves net and tax in proportion, exactly as the sale write spreads
// it (SaleQuote). total = subtotal − discount + tax is the amount due. Piastres.
struct CheckoutQuote {
  int64_t subtotal = 0;
  int64_t discount = 0;
  int64_t tax = 0;
  int64_t total = 0;
  friend bool operator==(const CheckoutQuote&, const CheckoutQuote&) = default;
};

// A sale the checkout completed: as written (or found written under the checkout's key), and the
// method it was sent with (mixed for a split payment).
struct CompletedCheckout {
  Sale sale;
  PaymentMethodKind paymentMethod = PaymentMethodKind::cash;
  friend bool operator==(const CompletedCheckout&, const CompletedCheckout&) = default;
};

// The point of sale's state: the sellable products, the grid's subset, the cart (one line per
// product, in the order first added) and the running sessions a sale can be billed to. Amounts
// in piastres. The totals are derived on every read; the tax rate is the one captured when the
// holder was made.
struct PosState {
  bool isLoading = false;
  std::optional<QString> error;
  std::vector<Product> products;
  std::vector<Product> filteredProducts;
  std::vector<SaleItem> cartItems;
  std::vector<RunningSession> activeSessions;
  std::vector<ResourceName> resources;
  QString searchQuery;
  double taxFraction = 0;
  std::optional<QString> message;  // one-shot: the screen shows it once, then clears it

  // The cart's figures, computed by the checked arithmetic of the sale write: none when the lines
  // or their tax leave the range. The holder admits no such cart (cartRefusal), so the figures
  // below are those of the write; they read 0 rather than throw from a paint.
  [[nodiscard]] std::optional<InvoiceQuote> cartQuote() const;
  [[nodiscard]] int64_t subtotal() const;
  // Half up, once on the whole subtotal, at the basis points of taxFraction.
  [[nodiscard]] int64_t tax() const;
  [[nodiscard]] int64_t total() const;
  // The cart's figures once `pointsValue` piastres of points (kept within 0..total) are redeemed.
  [[nodiscard]] CheckoutQuote checkoutQuote(int64_t pointsValue) const;
  [[nodiscard]] int64_t itemCount() const;
  [[nodiscard]] bool hasItems() const { return !cartItems.empty(); }
  // The cart's quantity of that product (0 without a line).
  [[nodiscard]] int64_t quantityInCart(const QString& productId) const;

  friend bool operator==(const PosState&, const PosState&) = default;
};

// The refusal of a cart whose lines, subtotal or tax at `taxFraction` leave the range of the sale
// write's arithmetic ("إجمالي الفاتورة أكبر من الحد الذي يمكن حسابه"), or none.
[[nodiscard]] std::optional<QString> cartRefusal(const std::vector<SaleItem>& cart, double taxFraction);

// Active, not deleted and with stock above 0.
[[nodiscard]] bool isSellable(const Product& product);

}  // namespace orvanta
