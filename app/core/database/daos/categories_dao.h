#pragma once

#include "core/database/tables/categories_table.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

// Product categories. Deleting one leaves its products where they are.
class CategoriesDao {
 public:
  explicit CategoriesDao(AppDatabase& db);

  // Not deleted and active; no order.
  std::vector<CategoryModel> getAllCategories();
  // Not deleted, active or not.
  std::optional<CategoryModel> getCategoryById(const QString& id);
  int64_t insertCategory(const CategoriesCompanion& row);
  bool updateCategory(const CategoriesCompanion& row);
  // is_deleted only; is_active stays.
  int deleteCategory(const QString& id);

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
