#pragma once

#include "core/database/ledgers/settlement_correction_hook.h"

#include <memory>

namespace orvanta {

class AppDatabase;

// The loyalty part of a settlement correction, first in the hook list: every return row the
// correction wrote takes back the settlement's earned points and gives back its spent points,
// all of them for a full reversal and in proportion to the money for a credit note. Runs inside
// the correction's transaction on the worker, over the database given when the hook is called.
class LoyaltySettlementCorrectionHook : public SettlementCorrectionHook {
 public:
  explicit LoyaltySettlementCorrectionHook(std::shared_ptr<AppDatabase> db) : db_(std::move(db)) {}

  void afterCorrection(const SettlementCorrectionContext& context) override;

 private:
  std::shared_ptr<AppDatabase> db_;
};

}  // namespace orvanta
