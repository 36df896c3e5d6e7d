/*
 * Holds what the inventory screen shows and the actions that change it. Each action copies the
 * current state, alters the copy and emits it, so search text and filter survive a reload. Loading
 * chains two requests, all products and then the low-stock ones, and publishes both lists in one
 * emit. Search and the low-stock switch send no request: the filter runs over the loaded lists
 * when the state is read.
 */
#include "features/inventory/presentation/cubit/inventory_cubit.h"

#include <QPromise>

namespace orvanta {

QString normalizeArabicForSearch(const QString& text) {
  QString out = text;
  // Names and queries must both pass through here to meet: "أحمد" and "احمد" both end as "احمد".
  out.replace(QChar(0x0623), QChar(0x0627)).replace(QChar(0x0625), QChar(0x0627)).replace(QChar(0x0622), QChar(0x0627));
  out.replace(QChar(0x0629), QChar(0x0647)).replace(QChar(0x0649), QChar(0x064A));
  return out.toLower();
}

std::vector<Product> InventoryState::filteredProducts() const {
  std::vector<Product> out;
  for (const Product* p : filteredProductRefs()) out.push_back(*p);
  return out;
}

// The pointers lead into this state's own vectors, so they end with it and with any change to
// those vectors. filteredProducts copies the products for callers that need to keep them.
std::vector<const Product*> InventoryState::filteredProductRefs() const {
  const std::vector<Product>& base = showLowStockOnly ? lowStockProducts : products;
  std::vector<const Product*> out;
  out.reserve(base.size());
  // Folded once before the loop; an empty query lets every product of the chosen list through.
  const QString query = searchQuery.isEmpty() ? QString() : normalizeArabicForSearch(searchQuery);
  for (const Product& p : base) {
    // The barcode is only lower-cased while the query is folded as well, which makes no difference
    // to Latin codes: "AB12" typed becomes "ab12" and finds barcode "AB12".
    if (query.isEmpty() || normalizeArabicForSearch(p.name).contains(query) ||
        (p.barcode && p.barcode->toLower().contains(query))) {
      out.push_back(&p);
    }
  }
  return out;
}

InventoryCubit::InventoryCubit(std::shared_ptr<GetProducts> getProducts, std::shared_ptr<GetLowStockProducts> getLowStock,
                               std::shared_ptr<DeleteProduct> deleteProduct)
    : getProducts_(std::move(getProducts)), getLowStock_(std::move(getLowStock)), deleteProduct_(std::move(deleteProduct)) {}

QFuture<void> InventoryCubit::loadProducts() {
  InventoryState loading = state();
  loading.isLoading = true;
  emitState(loading);
  // Shared because both callbacks need it and a QPromise cannot be copied. It finishes on failure
  // too and carries no outcome; callers read that from the state.
  auto done = std::make_shared<QPromise<void>>();
  done->start();
  QFuture<void> finished = done->future();
  auto finish = [done] { done->finish(); };
  watch<std::vector<Product>>(getProducts_->call(NoParams{}), [this, finish](Result<std::vector<Product>> products) {
    if (products.isFailure()) {
      // The state is read afresh, so a search typed during the load is kept. The earlier lists
      // stay as they were.
      InventoryState next = state();
      next.isLoading = false;
      next.error = QStringLiteral("فشل تحميل المنتجات: ") + products.failure().message();
      emitState(next);
      finish();
      return;
    }
    watch<std::vector<Product>>(getLowStock_->call(NoParams{}),
                                [this, finish, all = std::move(products).value()](Result<std::vector<Product>> low) {
                                  InventoryState next = state();
                                  next.isLoading = false;
                                  next.products.clear();
                                  for (const Product& p : all) {
                                    if (!p.isDeleted) next.products.push_back(p);
                                  }
                                  // A failed low-stock request does not fail the load: the
                                  // products appear and the low-stock list is empty.
                                  next.lowStockProducts = low.isOk() ? low.value() : std::vector<Product>{};
                                  emitState(next);
                                  finish();
                                });
  });
  return finished;
}

void InventoryCubit::searchProducts(const QString& text) {
  InventoryState next = state();
  next.searchQuery = text;
  emitState(next);
}

void InventoryCubit::toggleLowStockFilter() {
  InventoryState next = state();
  next.showLowStockOnly = !next.showLowStockOnly;
  emitState(next);
}

void InventoryCubit::clearError() {
  InventoryState next = state();
  next.error.reset();
  emitState(next);
}

QFuture<bool> InventoryCubit::deleteProductById(const QString& actorId, const QString& productId) {
  auto done = std::make_shared<QPromise<bool>>();
  done->start();
  QFuture<bool> answer = done->future();
  watch<void>(deleteProduct_->call({productId, actorId}), [this, done](Result<void> result) {
    if (result.isFailure()) {
      InventoryState next = state();
      // The reason for a failed delete travels through the state's error; the future itself only
      // says false.
      next.error = QStringLiteral("فشل حذف المنتج: ") + result.failure().message();
      emitState(next);
      done->addResult(false);
    } else {
      (void)loadProducts();
      done->addResult(true);
    }
    done->finish();
  });
  return answer;
}

}  // namespace orvanta
