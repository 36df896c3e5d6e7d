/*
 * Defines the products table and builds the companion for a new product.
 */
#include "core/database/tables/products_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Products, "products", ORVANTA_PRODUCTS_COLUMNS,)

TableHandle<Products> AppDatabase::products() { return table<Products>(); }

// Leaves the stock pool to its defaults, so a product starts with quantity 0, value 0 and status
// 'empty', which agree with each other.
ProductsCompanion ProductsCompanion::insert(QString id, QString name, QString categoryId, int64_t price,
                                            int64_t costPrice, DateTime createdAt, DateTime updatedAt) {
  ProductsCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.categoryId = std::move(categoryId);
  c.price = price;
  c.costPrice = costPrice;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
