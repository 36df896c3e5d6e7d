#include "core/database/daos/products_dao.h"

#include "core/database/app_database.h"
#include "core/database/sql_like.h"

namespace orvanta {

ProductsDao& AppDatabase::productsDao() { return dao<ProductsDao>(); }

ProductsDao::ProductsDao(AppDatabase& db) : db_(db) {}

std::vector<ProductModel> ProductsDao::getAllProducts() { return db_.products().list("WHERE is_deleted = 0"); }

std::vector<ProductModel> ProductsDao::getLowStockProducts() {
  return db_.products().list("WHERE is_deleted = 0 AND quantity <= reorder_level");
}

std::vector<ProductModel> ProductsDao::getProductsByCategory(const QString& categoryId) {
  return db_.products().list("WHERE is_deleted = 0 AND category_id = ?", {categoryId});
}

std::optional<ProductModel> ProductsDao::getProductById(const QString& id) {
  return db_.products().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

// Both sides are compared by the engine's NOCASE collation (ASCII letters only, as its lower()
// folds them), so the typed text and the stored one are always folded alike, and the barcode
// index laid at open serves the lookup.
std::optional<ProductModel> ProductsDao::getProductByBarcode(const QString& barcode) {
  return db_.products().lookup("WHERE is_deleted = 0 AND barcode IS NOT NULL AND barcode = ? COLLATE NOCASE",
                               {barcode.trimmed()});
}

std::vector<ProductModel> ProductsDao::searchProducts(const QString& text) {
  // LIKE reads its pattern only up to a NUL, so "a\0b" would match every name holding "a"; no
  // stored name or barcode holds one (the product form refuses control characters).
  if (text.contains(QChar(u'\0'))) return {};
  const QString pattern = likeContainsPattern(text.trimmed());
  static const std::string where = std::string("WHERE is_deleted = 0 AND (lower(name) LIKE lower(?) ") + kLikeEscapeClause +
                                   " OR (barcode IS NOT NULL AND lower(barcode) LIKE lower(?) " + kLikeEscapeClause + "))";
  return db_.products().list(where, {pattern, pattern});
}

int64_t ProductsDao::insertProduct(const ProductsCompanion& row) { return db_.products().insert(row).value_or(0); }

bool ProductsDao::updateProduct(const ProductsCompanion& row) { return db_.products().replace(row); }

int ProductsDao::softDeleteProduct(const QString& id) { return db_.products().softDelete("WHERE id = ?", {id}); }

}  // namespace orvanta
