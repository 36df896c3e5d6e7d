#pragma once

#include "core/usecases/usecase.h"
#include "features/inventory/domain/entities/inventory_value_pool.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"

#include <memory>

namespace orvanta {

class AppDatabase;

struct DeclareOpeningStockParams {
  QString productId;
  int64_t quantity = 0;
  std::optional<int64_t> unitCostPiastres = std::nullopt;
  std::optional<int64_t> totalValuePiastres = std::nullopt;
  InventoryValuationStatus status = InventoryValuationStatus::estimatedOpening;
  QString performedBy;
  std::optional<QString> reason = std::nullopt;
};

// Gives an unvalued or empty product its one opening value (request id "opening:<product id>",
// shared with product creation, so a second declaration replays or collides).
class DeclareOpeningStock : public UseCase<StockMutationResult, DeclareOpeningStockParams> {
 public:
  DeclareOpeningStock(std::shared_ptr<AppDatabase> db, std::shared_ptr<StockMutationPort> stock)
      : db_(std::move(db)), stock_(std::move(stock)) {}

  Future<StockMutationResult> call(const DeclareOpeningStockParams& params) override;

  // Exactly one of the two; a unit cost is multiplied by the quantity with an overflow check.
  [[nodiscard]] static int64_t resolveTotalValuePiastres(int64_t quantity, std::optional<int64_t> unitCost,
                                                         std::optional<int64_t> total);

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<StockMutationPort> stock_;
};

}  // namespace orvanta
