#pragma once

#include "core/database/ledgers/settlement_correction_hook.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;

// The packages' part of a settlement correction: a full reversal gives back the minutes of every
// package usage the settlement recorded, in their stored order; a credit note leaves packages
// alone. Runs inside the correction's transaction; a failed reversal undoes the correction.
class PackageSettlementCorrectionHook : public SettlementCorrectionHook {
 public:
  explicit PackageSettlementCorrectionHook(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock = nullptr);

  void afterCorrection(const SettlementCorrectionContext& context) override;

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
