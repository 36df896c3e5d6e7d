/*
 * Declares the columns of the products table as one X-macro list, shared by the table declaration
 * below and the definition in the .cpp. Price and cost price belong to the article, while
 * quantity, inventory value and valuation status form the stock pool and have to move together.
 * The valuation status is limited by a CHECK to four tokens, so a new state needs that list
 * extended before code can store it. The category has no foreign key, so this column does not
 * refuse an id that matches no category.
 */
#pragma once

#include "core/database/table.h"

namespace orvanta {

// One stocked article. Its stock value pool (quantity, inventory_value_total in piastres,
// inventory_valuation_status) is changed only by the stock engine, together with one inventory
// value event and one stock movement; the pool triggers refuse any write that leaves it
// inconsistent. category_id names a category by value only. Removed by is_deleted.
#define ORVANTA_PRODUCTS_COLUMNS(X)                                                                                                                                                           \
  X(id, QString, "id", .length(1, 100))                                                                                                                                                       \
  X(name, QString, "name", .length(1, 200))                                                                                                                                                   \
  X(categoryId, QString, "category_id", .length(1, 100))                                                                                                                                      \
  X(price, int64_t, "price", )                                                                                                                                                                \
  X(costPrice, int64_t, "cost_price", )                                                                                                                                                       \
  X(barcode, std::optional<QString>, "barcode", .length(1, 100))                                                                                                                              \
  X(quantity, int64_t, "quantity", .defaultValue(0))                                                                                                                                          \
  X(inventoryValueTotal, int64_t, "inventory_value_total", .defaultValue(0))                                                                                                                  \
  X(inventoryValuationStatus, QString, "inventory_valuation_status", .defaultValue("empty").checkExpr("inventory_valuation_status IN ('unknown', 'empty', 'estimated_opening', 'verified')")) \
  X(reorderLevel, int64_t, "reorder_level", .defaultValue(10))                                                                                                                                \
  X(unit, QString, "unit", .length(1, 50).defaultValue("piece"))                                                                                                                              \
  X(description, std::optional<QString>, "description", )                                                                                                                                     \
  X(isActive, bool, "is_active", .defaultValue(true))                                                                                                                                         \
  X(expiryDate, std::optional<DateTime>, "expiry_date", )                                                                                                                                     \
  X(imageUrl, std::optional<QString>, "image_url", )                                                                                                                                          \
  X(createdAt, DateTime, "created_at", )                                                                                                                                                      \
  X(updatedAt, DateTime, "updated_at", )                                                                                                                                                      \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                                                                                                                         \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

// insert() takes the columns that are neither optional nor given a default. The rest start as
// follows unless set on the companion: an empty stock pool, reorder level 10, unit "piece", active
// and not deleted, with barcode, description, expiry date, image and sync time absent. Opening
// stock must not be slipped in by setting quantity alone: quantity 5 with value 0 and status
// 'empty' would contradict itself. price and costPrice are adjacent integers, as createdAt and
// updatedAt are adjacent times, so a swapped pair compiles. The column list puts no CHECK on
// either price.
ORVANTA_DECLARE_TABLE(Products, ProductModel, ProductsCompanion, ORVANTA_PRODUCTS_COLUMNS,
                      static ProductsCompanion insert(QString id, QString name, QString categoryId,
                                                      int64_t price, int64_t costPrice, DateTime createdAt,
                                                      DateTime updatedAt);)

}  // namespace orvanta
