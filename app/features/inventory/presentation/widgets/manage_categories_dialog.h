/*
 * Declares the category dialog, whose public write methods start asynchronous calls and return
 * before the outcome is known; categories() therefore reflects the last successful load.
 */
#pragma once

#include "core/widgets/app_dialog.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"

#include <memory>

namespace orvanta {

class AppTextField;
class DenseListPanel;

// Adds, renames and deletes product categories. Always closes with true, so the screen reloads
// its categories.
class ManageCategoriesDialog : public AppDialog {
  Q_OBJECT

 public:
  struct UseCases {
    std::shared_ptr<GetCategories> getCategories;
    std::shared_ptr<AddCategory> addCategory;
    std::shared_ptr<UpdateCategory> updateCategory;
    std::shared_ptr<DeleteCategory> deleteCategory;
  };

  explicit ManageCategoriesDialog(UseCases useCases, QWidget* parent = nullptr);

  [[nodiscard]] const std::vector<Category>& categories() const { return categories_; }
  [[nodiscard]] bool isLoading() const { return loading_; }
  void addCategory();
  void renameCategory(const Category& category, const QString& name);
  void deleteCategory(const Category& category);

 private:
  void loadCategories();
  void render();
  void handleError(const QString& message);

  UseCases useCases_;
  std::vector<Category> categories_;
  // Starts true because the constructor begins the first load itself; the first successful answer
  // clears it.
  bool loading_ = true;
  // True from sending an add until its answer, which makes addCategory ignore further presses.
  bool adding_ = false;
  // The widget pointers have no initial value here; the constructor assigns all four before it
  // starts loading.
  QWidget* loadingPage_;
  QWidget* listPage_;
  AppTextField* name_;
  DenseListPanel* list_;
};

}  // namespace orvanta
