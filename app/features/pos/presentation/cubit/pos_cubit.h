#pragma once

#include "core/state/cubit.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/pos/presentation/cubit/pos_state.h"

#include <QFuture>

#include <memory>

namespace orvanta {

// The point of sale's state holder, shared by the screen and the checkout dialog. It loads the
// sellable products and the running sessions, narrows the grid by search text, turns scans into
// cart lines and keeps the cart within each product's stock as last loaded (it never reserves
// stock). It writes nothing; the checkout sends the cart and the totals read from the state.
// Nothing throws to the caller: failures land in `error`, scan outcomes in `message`.
class PosCubit : public Cubit<PosState> {
 public:
  struct UseCases {
    std::shared_ptr<GetProducts> getProducts;
    std::shared_ptr<SearchProducts> searchProducts;
    std::shared_ptr<RunningSessionsSource> runningSessions;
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

 private:
  void emitError(const QString& message);
  void emitCart(std::vector<SaleItem> cart);

  UseCases useCases_;
  BarcodeScannerService scanner_;
};

}  // namespace orvanta
