/*
 * Turns a settlement correction into one loyalty correction and applies it to each return row
 * through a single ledger, so the scope and entry ids are worked out once.
 */
#include "features/customers/domain/services/loyalty_settlement_correction_hook.h"

#include "features/customers/domain/services/loyalty_ledger.h"

namespace orvanta {

void LoyaltySettlementCorrectionHook::afterCorrection(const SettlementCorrectionContext& context) {
  LoyaltyReturnCorrection correction;
  correction.scope = context.correction.kind == SettlementCorrectionKind::reversal
                         ? LoyaltyCorrectionScope::fullSettlement
                         : LoyaltyCorrectionScope::moneyRefund;
  // Without allocations both ids stay unset, and the ledger is told of no particular entries to
  // reduce.
  if (context.allocations) {
    correction.earnEntryId = context.allocations->loyaltyEarnEntryId;
    correction.redeemEntryId = context.allocations->loyaltyRedeemEntryId;
  }
  const LoyaltyLedger ledger(*db_);
  for (const QString& rowId : context.transactionIds) ledger.correctReturn(rowId, correction);
}

}  // namespace orvanta
