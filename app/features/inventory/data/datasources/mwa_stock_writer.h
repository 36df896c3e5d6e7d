#pragma once

#include "core/utils/ordered_json.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/domain/repositories/stock_mutation_port.h"

#include <memory>

namespace orvanta {

class AppDatabase;

// The stock writer: each request is one idempotent write of one product's pool (through the
// value pool store) and one inventory_movements row whose id is the request id. On the database
// worker only; every operation joins the caller's transaction.
class MwaStockWriter final : public StockMutationPort {
 public:
  MwaStockWriter(AppDatabase& db, std::shared_ptr<InventoryValuePoolStore> store);

  StockMutationResult receive(const StockReceiveRequest& request) override;
  StockMutationResult consume(const StockConsumeRequest& request) override;
  StockMutationResult restore(const StockRestoreRequest& request) override;
  // Read the movements, value events and products of all the requests in four queries, then
  // write request by request; a request whose id, document line or product is already on disk
  // (a replay, a collision) or was written earlier in the batch takes the one-request path.
  std::vector<StockMutationResult> consumeAll(const std::vector<StockConsumeRequest>& requests) override;
  std::vector<StockMutationResult> restoreAll(const std::vector<StockRestoreRequest>& requests) override;
  StockMutationResult declareOpening(const StockDeclareOpeningRequest& request) override;
  StockMutationResult recordValuedManualMovement(const StockValuedManualMovementRequest& request) override;

  // The fingerprint texts, compact JSON with non-ASCII characters as they are. Stored
  // fingerprints are compared byte for byte, so these forms may never change.
  struct PoolWrite;
  [[nodiscard]] static QString fingerprintOf(const PoolWrite& write);
  [[nodiscard]] static QString valuedFingerprintOf(const StockValuedManualMovementRequest& request);

 private:
  struct Prefetch;
  [[nodiscard]] Prefetch prefetch(const std::vector<PoolWrite>& writes) const;
  StockMutationResult consumeWith(const StockConsumeRequest& request, Prefetch* prefetch);
  StockMutationResult restoreWith(const StockRestoreRequest& request, Prefetch* prefetch);
  StockMutationResult applyWrite(const PoolWrite& write, Prefetch* prefetch = nullptr);
  // `before`: the product's pool as the caller read it in this transaction, with the request id
  // known unused; none to have the store read both.
  StockMutationResult commitNewWrite(const PoolWrite& write, const QString& id,
                                     const InventoryValuePool* before = nullptr);
  std::optional<StockMutationResult> earlierWrite(const PoolWrite& write, const QString& id);

  AppDatabase& db_;
  std::shared_ptr<InventoryValuePoolStore> store_;
};

// The writer's description of one pool write.
struct MwaStockWriter::PoolWrite {
  QString requestId;
  QString productId;
  MwaCommand command;
  QString referenceType;
  QString referenceId;
  QString movementType;
  QString performedBy;
  QString reason;
  std::optional<StockDirection> direction;
  // Consume: [lineId, quantity, reissued, originalCost, costBasis] per line; restore:
  // [lineId, quantity, originalCost, costBasis] per request line; absent values null.
  OrderedJson extras = OrderedJson::array();
};

// The cost of consumed lines: C × S ÷ Q cut at each running quantity S, so the cuts of distinct
// lines add up to C exactly. A repeated line id keeps the later cut.
[[nodiscard]] QHash<QString, StockCostSnapshot> allocateLineSnapshots(const std::vector<StockConsumeLine>& lines,
                                                                       int64_t cost, const QString& basis);

}  // namespace orvanta
