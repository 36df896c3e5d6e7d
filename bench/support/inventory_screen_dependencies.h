#pragma once

// The inventory screen's state holder and use cases over one repository, as a test or a benchmark
// opens the screen over a fake or a real file.

#include "features/inventory/domain/usecases/inventory_usecases.h"
#include "features/inventory/presentation/cubit/inventory_cubit.h"
#include "features/inventory/presentation/pages/inventory_screen.h"

#include <memory>
#include <optional>

namespace orvanta {

inline InventoryScreen::Dependencies inventoryScreenDependencies(const std::shared_ptr<InventoryRepository>& repository,
                                                                 std::optional<User> user) {
  InventoryScreen::Dependencies deps;
  deps.user = std::move(user);
  deps.cubit = std::make_shared<InventoryCubit>(std::make_shared<GetProducts>(repository),
                                                std::make_shared<GetLowStockProducts>(repository),
                                                std::make_shared<DeleteProduct>(repository));
  deps.getProducts = std::make_shared<GetProducts>(repository);
  deps.getCategories = std::make_shared<GetCategories>(repository);
  deps.addProduct = std::make_shared<AddProduct>(repository);
  deps.updateProduct = std::make_shared<UpdateProduct>(repository);
  deps.addCategory = std::make_shared<AddCategory>(repository);
  deps.updateCategory = std::make_shared<UpdateCategory>(repository);
  deps.deleteCategory = std::make_shared<DeleteCategory>(repository);
  deps.performStockCount = std::make_shared<PerformStockCount>(repository);
  return deps;
}

}  // namespace orvanta
