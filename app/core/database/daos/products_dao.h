#pragma once

#include "core/database/tables/products_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Products. Quantities, inventory values and valuation statuses are written by the stock
// engine with statements of its own; updateProduct is the catalogue's whole-row Replace.
class ProductsDao {
 public:
  explicit ProductsDao(AppDatabase& db);

  // Not deleted, active or not; no order (the same for every list below).
  std::vector<ProductModel> getAllProducts();
  // quantity at or below the product's own reorder_level.
  std::vector<ProductModel> getLowStockProducts();
  std::vector<ProductModel> getProductsByCategory(const QString& categoryId);
  std::optional<ProductModel> getProductById(const QString& id);
  // Trimmed, up to ASCII letter case. Two matches are an error: the inventory feature keeps
  // barcodes unique by asking this before it saves.
  std::optional<ProductModel> getProductByBarcode(const QString& barcode);
  // Name or barcode containing the trimmed text, up to ASCII letter case. The text is taken
  // literally ("%" and "_" are no wildcards); a blank text lists every product, and a text
  // holding a NUL matches none (no stored name or barcode holds one).
  std::vector<ProductModel> searchProducts(const QString& text);
  int64_t insertProduct(const ProductsCompanion& row);
  bool updateProduct(const ProductsCompanion& row);
  // is_deleted only: is_active and the stock columns stay.
  int softDeleteProduct(const QString& id);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
