/*
 * Declares the concrete class behind the product, category and stock count interface. Its
 * collaborators for database, audit, stock and media, and a clock, come in through the
 * constructor, and callers get each result as a Future.
 */
#pragma once

#include "features/inventory/domain/repositories/inventory_repository.h"

#include <functional>
#include <memory>

namespace orvanta {

class AppDatabase;
class AuditLogger;
class ManagedMediaStore;
class StockMutationPort;

class InventoryRepositoryImpl final : public InventoryRepository {
 public:
  // The clock defaults to an empty std::function, and calling one throws std::bad_function_call,
  // so emptiness has to be handled before any call.
  InventoryRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<AuditLogger> audit,
                          std::shared_ptr<StockMutationPort> stock, std::shared_ptr<ManagedMediaStore> media,
                          std::function<DateTime()> now = {});

  Future<std::vector<Product>> getProducts() override;
  Future<std::vector<Product>> getLowStockProducts() override;
  Future<std::vector<Product>> searchProducts(const QString& query) override;
  Future<Product> addProduct(const AddProductParams& params) override;
  Future<Product> updateProduct(const UpdateProductParams& params) override;
  // The actor comes first and the product second, the reverse of DeleteProductParams; both are
  // QString, so swapped arguments still compile.
  Future<void> deleteProduct(const QString& actorUserId, const QString& productId) override;
  Future<InventoryMovement> performStockCount(const PerformStockCountParams& params) override;
  Future<std::vector<Category>> getCategories() override;
  Future<Category> addCategory(const AddCategoryParams& params) override;
  Future<Category> updateCategory(const UpdateCategoryParams& params) override;
  Future<void> deleteCategory(const QString& id) override;

 private:
  // Shared ownership keeps the four collaborators alive as long as this object.
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<AuditLogger> audit_;
  std::shared_ptr<StockMutationPort> stock_;
  std::shared_ptr<ManagedMediaStore> media_;
  std::function<DateTime()> now_;
};

// A scanned or typed code trimmed, without tabs and line breaks, upper-cased; empty is none.
[[nodiscard]] std::optional<QString> normalizeInventoryBarcode(const std::optional<QString>& barcode);

}  // namespace orvanta
