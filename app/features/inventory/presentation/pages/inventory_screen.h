#pragma once

#include "features/inventory/domain/usecases/declare_opening_stock.h"
#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/inventory/presentation/cubit/inventory_cubit.h"
#include "core/security/permission.h"
#include "core/security/user.h"
#include "core/widgets/app_screen.h"
#include "features/inventory/presentation/widgets/product_list_item.h"


#include <QHash>

#include <utility>
#include <vector>

#include <functional>
#include <memory>
#include <optional>

class QLineEdit;

namespace orvanta {

class AppButton;
class AppDialog;
class ChipScrollRow;
class DenseListModel;
class DenseListView;

// quantity × cost price per product, rounded half away from zero, summed; none when the sum does
// not fit 64 bits.
[[nodiscard]] std::optional<int64_t> referenceStockValue(const std::vector<Product>& products);

// The product list with its summary and filters. The table takes its wide form, a header row and
// one column per figure, from kCompactTableBelow units of table width on, and its compact form
// (figures under the name, finger-sized buttons) below that.
class InventoryScreen : public AppScreen {
  Q_OBJECT

 public:
  struct Dependencies {
    std::optional<User> user;
    std::shared_ptr<InventoryCubit> cubit;
    std::shared_ptr<GetProducts> getProducts;
    std::shared_ptr<GetCategories> getCategories;
    std::shared_ptr<AddProduct> addProduct;
    std::shared_ptr<UpdateProduct> updateProduct;
    std::shared_ptr<AddCategory> addCategory;
    std::shared_ptr<UpdateCategory> updateCategory;
    std::shared_ptr<DeleteCategory> deleteCategory;
    std::shared_ptr<PerformStockCount> performStockCount;
    std::shared_ptr<DeclareOpeningStock> declareOpeningStock;  // may be null
    std::function<void()> openPurchasing;                      // may be empty
  };

  explicit InventoryScreen(Dependencies dependencies, QWidget* parent = nullptr);
  ~InventoryScreen() override;

  [[nodiscard]] InventoryCubit& cubit() { return *deps_.cubit; }
  [[nodiscard]] const std::vector<Category>& categories() const { return categories_; }
  // The rows shown: the state's filtered products narrowed to the selected category.
  [[nodiscard]] std::vector<Product> visibleProducts() const;
  void selectCategory(const std::optional<QString>& categoryId);
  void loadCategories();
  void openAddProduct();
  void openEditProduct(const QString& productId);
  void openStockCount(const Product& product);
  void openStockCountPicker();
  void openOpeningStock();
  void openCategories();
  // Whether the product table is in its compact form at the screen's current width.
  [[nodiscard]] bool compactTable() const;

  static constexpr int kCompactTableBelow = 760;
  static constexpr int kNarrowScreenBelow = 600;
  static constexpr int kFilterRowFrom = 720;
  static constexpr int kMargin = 16;

 private:
  void render() override;
  QWidget* buildContent();
  // The filter chips: "الكل", "منخفض المخزون", then one per loaded category.
  void renderChips();
  // The product rows, built by the list only for the rows it draws.
  // The rows point into the state holder's current state: every new state is rendered at once, so
  // they never outlive it.
  void showProducts(std::vector<const Product*> products);
  [[nodiscard]] std::vector<const Product*> visibleProductRefs() const;
  void rowTapped(const QString& productId);
  void partPressed(DenseListView* view, int row, const QString& partKey);
  [[nodiscard]] bool isStaff() const;
  // The signed-in account's right as remembered at sign-in; the writes read it again.
  [[nodiscard]] bool holds(Permission permission) const;
  [[nodiscard]] bool mayDelete() const;
  void confirmDelete(const Product& product);
  // Shows a dialog that closes with true after a save, and reloads the products then.
  void openReloadingOnSave(AppDialog* dialog);

  Dependencies deps_;
  std::vector<Category> categories_;
  std::optional<QString> selectedCategory_;
  QLineEdit* search_ = nullptr;
  QWidget* filterBar_ = nullptr;
  ChipScrollRow* chips_ = nullptr;
  std::vector<std::pair<QString, QString>> chipCategories_;  // the id and name of each category chip
  AppButton* countAction_ = nullptr;
  AppButton* openingAction_ = nullptr;
  DenseListModel* productsModel_ = nullptr;
  std::vector<const Product*> shown_;
  ProductListItem::Columns columns_;
  QHash<QString, QString> categoryNames_;
};

}  // namespace orvanta
