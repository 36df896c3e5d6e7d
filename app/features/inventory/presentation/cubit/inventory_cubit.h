#pragma once

#include "core/state/cubit.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"

#include <memory>

namespace orvanta {

struct InventoryState {
  bool isLoading = false;
  std::optional<QString> error;
  std::vector<Product> products;
  std::vector<Product> lowStockProducts;
  QString searchQuery;
  bool showLowStockOnly = false;

  [[nodiscard]] int lowStockCount() const { return static_cast<int>(lowStockProducts.size()); }
  // The low-stock list or all products, narrowed by the query (Arabic letters folded, barcodes
  // compared lower-cased), in order.
  [[nodiscard]] std::vector<Product> filteredProducts() const;
  // The same products where they stand in this state (valid while the state is).
  [[nodiscard]] std::vector<const Product*> filteredProductRefs() const;

  friend bool operator==(const InventoryState&, const InventoryState&) = default;
};

// "أ", "إ", "آ" → "ا", "ة" → "ه", "ى" → "ي", then lower case. Blanks stay.
[[nodiscard]] QString normalizeArabicForSearch(const QString& text);

class InventoryCubit : public Cubit<InventoryState> {
 public:
  InventoryCubit(std::shared_ptr<GetProducts> getProducts, std::shared_ptr<GetLowStockProducts> getLowStock,
                 std::shared_ptr<DeleteProduct> deleteProduct);

  QFuture<void> loadProducts();
  QFuture<void> refresh() { return loadProducts(); }
  void searchProducts(const QString& text);
  void toggleLowStockFilter();
  void clearError();
  // True once deleted (a reload follows, not awaited).
  QFuture<bool> deleteProductById(const QString& actorId, const QString& productId);

 private:
  std::shared_ptr<GetProducts> getProducts_;
  std::shared_ptr<GetLowStockProducts> getLowStock_;
  std::shared_ptr<DeleteProduct> deleteProduct_;
};

}  // namespace orvanta
