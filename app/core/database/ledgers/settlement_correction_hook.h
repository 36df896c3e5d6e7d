#pragma once

#include "core/database/ledgers/settlement_allocations.h"
#include "core/database/ledgers/settlement_correction.h"

#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// What a settlement correction hands each hook.
struct SettlementCorrectionContext {
  SettlementCorrection correction;  // the correction just written
  // The settlement's allocation snapshot; none when its notes carry none (or an unreadable one).
  std::optional<SettlementAllocations> allocations;
  // Ids of the "return" rows written, in the order written; each has original_sale_id = the
  // settlement's id.
  std::vector<QString> transactionIds;

  friend bool operator==(const SettlementCorrectionContext&, const SettlementCorrectionContext&) = default;
};

// Follow-up work of a settlement correction (loyalty points, prepaid minutes). The hooks run one
// after another, in the registry's order, on the database worker inside the correction's
// transaction, after its rows and audit row are written. A hook throws to undo the whole
// correction; its own writes commit or roll back with it.
class SettlementCorrectionHook {
 public:
  virtual ~SettlementCorrectionHook() = default;
  virtual void afterCorrection(const SettlementCorrectionContext& context) = 0;
};

}  // namespace orvanta
