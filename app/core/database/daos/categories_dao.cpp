/*
 * Gives access to product categories, with deletion kept as a flag that both reads filter out.
 */
#include "core/database/daos/categories_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

CategoriesDao& AppDatabase::categoriesDao() { return dao<CategoriesDao>(); }

CategoriesDao::CategoriesDao(AppDatabase& db) : db_(db) {}

std::vector<CategoryModel> CategoriesDao::getAllCategories() {
  return db_.categories().list("WHERE is_deleted = 0 AND is_active = 1");
}

std::optional<CategoryModel> CategoriesDao::getCategoryById(const QString& id) {
  return db_.categories().lookup("WHERE id = ? AND is_deleted = 0", {id});
}

// Answers 0 when the insert yields no value.
int64_t CategoriesDao::insertCategory(const CategoriesCompanion& row) { return db_.categories().insert(row).value_or(0); }

bool CategoriesDao::updateCategory(const CategoriesCompanion& row) { return db_.categories().replace(row); }

// The row stays in the table, so the id that products refer to still exists after the category
// disappears from the reads.
int CategoriesDao::deleteCategory(const QString& id) { return db_.categories().softDelete("WHERE id = ?", {id}); }

}  // namespace orvanta
