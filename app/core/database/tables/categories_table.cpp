/*
 * Defines the categories table, its AppDatabase handle and the companion for a new category.
 */
#include "core/database/tables/categories_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Categories, "categories", ORVANTA_CATEGORIES_COLUMNS,)

TableHandle<Categories> AppDatabase::categories() { return table<Categories>(); }

// Leaves description and iconName unassigned; isActive and isDeleted have column defaults of true
// and false.
CategoriesCompanion CategoriesCompanion::insert(QString id, QString name, DateTime createdAt,
                                                DateTime updatedAt) {
  CategoriesCompanion c;
  c.id = std::move(id);
  c.name = std::move(name);
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
