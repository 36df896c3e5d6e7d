/*
 * Gives the inventory screens and their cubit one callable object per operation, all sharing the
 * InventoryRepository they were built with. A call hands its parameters on and returns the
 * repository's Future; where typed money amounts are involved, entryLimitRefusal runs first and a
 * refusal comes back as an already finished result, without touching the repository.
 * BarcodeScannerService stands apart: it only reshapes text and needs no repository.
 */
#pragma once

#include "core/error/future_result.h"
#include "core/usecases/usecase.h"
#include "core/utils/money_entry_limit.h"
#include "features/inventory/domain/repositories/inventory_repository.h"

namespace orvanta {

// Each forwards to one repository operation; the repository checks everything but the entry limit
// of typed amounts, which the product and count screens' use cases refuse here (an import
// reaches the repository by its own path).

class GetProducts : public RepositoryUseCase<InventoryRepository, std::vector<Product>, NoParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<Product>> call(const NoParams&) override { return repository_->getProducts(); }
};

// Supplies the separate low-stock list that InventoryCubit loads after the full one and shows when
// its low-stock filter is on.
class GetLowStockProducts : public RepositoryUseCase<InventoryRepository, std::vector<Product>, NoParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<Product>> call(const NoParams&) override { return repository_->getLowStockProducts(); }
};

// Asks the repository for matches. The inventory screen's search box does not come this way:
// InventoryCubit filters the products it has already loaded.
class SearchProducts : public RepositoryUseCase<InventoryRepository, std::vector<Product>, QString> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<Product>> call(const QString& query) override { return repository_->searchProducts(query); }
};

class GetCategories : public RepositoryUseCase<InventoryRepository, std::vector<Category>, NoParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<std::vector<Category>> call(const NoParams&) override { return repository_->getCategories(); }
};

class AddProduct : public RepositoryUseCase<InventoryRepository, Product, AddProductParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Product> call(const AddProductParams& params) override {
    // Four amounts are checked together: cost price, price and the two ways of giving an opening
    // cost. One over the limit refuses the whole product, so nothing is stored for it.
    if (auto refused = entryLimitRefusal({params.costPrice, params.price, params.openingUnitCostPiastres,
                                          params.openingTotalValuePiastres})) {
      return readyResult<Product>(*refused);
    }
    return repository_->addProduct(params);
  }
};

class UpdateProduct : public RepositoryUseCase<InventoryRepository, Product, UpdateProductParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Product> call(const UpdateProductParams& params) override {
    // No opening amounts here: an existing product gets its opening value through
    // DeclareOpeningStock.
    if (auto refused = entryLimitRefusal({params.costPrice, params.price})) return readyResult<Product>(*refused);
    return repository_->updateProduct(params);
  }
};

class DeleteProduct : public RepositoryUseCase<InventoryRepository, void, DeleteProductParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<void> call(const DeleteProductParams& params) override {
    // The repository takes the acting account first and the product second; keep that order, as
    // both are ids.
    return repository_->deleteProduct(params.actorId, params.productId);
  }
};

class PerformStockCount : public RepositoryUseCase<InventoryRepository, InventoryMovement, PerformStockCountParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<InventoryMovement> call(const PerformStockCountParams& params) override {
    // The total cost is the one typed amount checked for a count; the counted quantity is left to
    // the repository.
    if (auto refused = entryLimitRefusal({params.totalCostPiastres})) return readyResult<InventoryMovement>(*refused);
    return repository_->performStockCount(params);
  }
};

class AddCategory : public RepositoryUseCase<InventoryRepository, Category, AddCategoryParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Category> call(const AddCategoryParams& params) override {
    // Filled by position: the name is set and the two fields after it are left unset.
    return repository_->addCategory({params.name, std::nullopt, std::nullopt});
  }
};

class UpdateCategory : public RepositoryUseCase<InventoryRepository, Category, UpdateCategoryParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<Category> call(const UpdateCategoryParams& params) override {
    // Also by position: id, then name, then three unset fields. A field added to the repository's
    // parameter type in between would shift these values.
    return repository_->updateCategory({params.id, params.name, std::nullopt, std::nullopt, std::nullopt});
  }
};

class DeleteCategory : public RepositoryUseCase<InventoryRepository, void, QString> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<void> call(const QString& id) override { return repository_->deleteCategory(id); }
};

// Trims, removes tabs and line breaks, upper-cases; an empty result means no code.
class BarcodeScannerService {
 public:
  [[nodiscard]] QString normalize(const QString& text) const;
};

}  // namespace orvanta
