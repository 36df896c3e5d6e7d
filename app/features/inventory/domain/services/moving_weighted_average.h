#pragma once

#include "features/inventory/domain/entities/inventory_value_pool.h"
#include "features/inventory/domain/services/mwa_command.h"

#include <cstdint>

namespace orvanta {

struct MwaConsumeResult {
  InventoryValuePool pool;
  int64_t cogsPiastres = 0;
  friend bool operator==(const MwaConsumeResult&, const MwaConsumeResult&) = default;
};

// Moving-weighted-average arithmetic on a stock value pool, with no storage. Goods in add their
// cost, goods out take the average (truncated), and the last units out take whatever value is
// left, so rounding never strands value or drives it below zero. Refusals are
// ValidationExceptions with "MWA_..." codes; sums that leave 64 bits fail with
// "MONEY_ARITHMETIC_OVERFLOW". Stateless: one constant instance serves everyone.
class MovingWeightedAverage {
 public:
  [[nodiscard]] InventoryValuePool receive(const InventoryValuePool& pool, ReceiveProvenance provenance,
                                           int64_t quantity, int64_t totalValuePiastres) const;
  [[nodiscard]] MwaConsumeResult consume(const InventoryValuePool& pool, int64_t quantity) const;
  [[nodiscard]] InventoryValuePool restoreOriginalCost(const InventoryValuePool& pool, int64_t originalCostPiastres,
                                                       RestoreProvenance provenance, int64_t quantity) const;
  // Replaces an empty or unvalued (value 0) pool by the declared one; only estimatedOpening.
  [[nodiscard]] InventoryValuePool declareOpening(const InventoryValuePool& pool, int64_t quantity,
                                                  InventoryValuationStatus status, int64_t totalValuePiastres) const;

  // The cost of `quantity` units out of the pool: the whole value for the last units, else
  // value × quantity ÷ pool quantity truncated, in 128 bits.
  [[nodiscard]] static int64_t allocate(const InventoryValuePool& pool, int64_t quantity);
};

}  // namespace orvanta
