#pragma once

#include "core/state/cubit.h"
#include "core/error/result.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/pos/domain/entities/pos_params.h"
#include "features/pos/presentation/cubit/pos_state.h"

#include <QFuture>

#include <memory>

namespace orvanta {

class ProcessSale;

// The point of sale's state holder, shared by the screen and the checkout dialog. It loads the
// sellable products and the running sessions, narrows the grid by search text, turns scans into
// cart lines and keeps the cart within each product's stock as last loaded (it never reserves
// stock). The checkout dialog asks it for the figures to show (quoteCheckout) and sends the
// sale through it (checkout); the write itself is ProcessSale's.
// Nothing throws to the caller: failures land in `error`, scan outcomes in `message`; a checkout
// answers its own result.
class PosCubit : public Cubit<PosState> {
 public:
  struct UseCases {
    std::shared_ptr<GetProducts> getProducts;
    std::shared_ptr<SearchProducts> searchProducts;
    std::shared_ptr<RunningSessionsSource> runningSessions;
    std::shared_ptr<ProcessSale> processSale;  // none: a checkout is refused
  };

  // `taxFraction` is fixed for the holder's life (0.14 for 14 %).
  PosCubit(UseCases useCases, double taxFraction);

  QFuture<void> loadProducts();
  QFuture<void> loadSessionOptions();
  // loadProducts, then loadSessionOptions.
  QFuture<void> refresh();
  QFuture<void> searchProductsByQuery(const QString& query);
  PosScanResult scanBarcode(const QString& text);

  void addToCart(const Product& product);
  // A quantity of 0 or below removes the line.
  void updateCartItemQuantity(const QString& productId, int64_t quantity);
  void removeFromCart(const QString& productId);
  void clearCart();
  void clearMessages();
  void clearError();

  // What a checkout of the cart stores with `pointsValue` piastres of points redeemed.
  [[nodiscard]] CheckoutQuote quoteCheckout(int64_t pointsValue) const { return state().checkoutQuote(pointsValue); }
  // Sends `request` (built from this cart) to ProcessSale; after a completed sale the cart is
  // emptied. A refusal comes back as its failure; an exception fails the future.
  QFuture<Result<CompletedCheckout>> checkout(const ProcessSaleParams& request);

 private:
  void emitError(const QString& message);
  void emitCart(std::vector<SaleItem> cart);
  // emitCart of a cart whose figures the sale write can compute; otherwise its refusal.
  void emitAdmittedCart(std::vector<SaleItem> cart);

  UseCases useCases_;
  BarcodeScannerService scanner_;
};

}  // namespace orvanta
