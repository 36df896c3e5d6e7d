#pragma once

#include "core/error/result.h"
#include "features/inventory/domain/entities/product.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

struct AddProductParams {
  QString name;
  QString categoryId;
  std::optional<QString> barcode = std::nullopt;
  int64_t costPrice = 0;
  int64_t price = 0;
  double initialQuantity = 0;
  double reorderLevel = 10;
  QString unit;
  std::optional<QString> description = std::nullopt;
  std::optional<QString> imageUrl = std::nullopt;  // a picked file path or an address
  QString actorId;
  std::optional<int64_t> openingUnitCostPiastres = std::nullopt;
  std::optional<int64_t> openingTotalValuePiastres = std::nullopt;
  bool openingZeroCostConfirmed = false;
};

struct UpdateProductParams {
  QString productId;
  QString actorId;
  QString name;
  std::optional<QString> categoryId = std::nullopt;  // absent keeps the stored one
  std::optional<QString> barcode = std::nullopt;     // absent keeps the stored one
  int64_t costPrice = 0;
  int64_t price = 0;
  double reorderLevel = 10;
  QString unit;
  std::optional<QString> description = std::nullopt;  // absent keeps the stored one
  std::optional<QString> imageUrl = std::nullopt;
  bool isActive = true;
};

struct DeleteProductParams {
  QString productId;
  QString actorId;
};

struct PerformStockCountParams {
  QString productId;
  double countedQuantity = 0;
  QString reason;
  QString actorId;
  QString requestId;  // kept by the caller across retries
  std::optional<int64_t> totalCostPiastres = std::nullopt;  // of the units gained
  bool zeroCostConfirmed = false;
};

struct AddCategoryParams {
  QString name;
  std::optional<QString> description = std::nullopt;
  std::optional<QString> iconName = std::nullopt;
  friend bool operator==(const AddCategoryParams&, const AddCategoryParams&) = default;
};

struct UpdateCategoryParams {
  QString id;
  QString name;
  std::optional<QString> description = std::nullopt;
  std::optional<QString> iconName = std::nullopt;
  std::optional<bool> isActive = std::nullopt;
  friend bool operator==(const UpdateCategoryParams&, const UpdateCategoryParams&) = default;
};

// Products, categories and stock counts. Every change of quantity or stock value goes through the
// stock engine; the repository checks inputs and rights and audits.
class InventoryRepository {
 public:
  virtual ~InventoryRepository() = default;

  virtual Future<std::vector<Product>> getProducts() = 0;
  virtual Future<std::vector<Product>> getLowStockProducts() = 0;
  virtual Future<std::vector<Product>> searchProducts(const QString& query) = 0;
  virtual Future<Product> addProduct(const AddProductParams& params) = 0;
  virtual Future<Product> updateProduct(const UpdateProductParams& params) = 0;
  virtual Future<void> deleteProduct(const QString& actorUserId, const QString& productId) = 0;
  virtual Future<InventoryMovement> performStockCount(const PerformStockCountParams& params) = 0;
  virtual Future<std::vector<Category>> getCategories() = 0;
  virtual Future<Category> addCategory(const AddCategoryParams& params) = 0;
  virtual Future<Category> updateCategory(const UpdateCategoryParams& params) = 0;
  virtual Future<void> deleteCategory(const QString& id) = 0;
};

}  // namespace orvanta
