/*
 * Relays loyalty reads, settings changes and adjustments to the loyalty repository, adding no
 * checks and returning its futures unchanged.
 */
#include "features/customers/domain/usecases/loyalty_usecases.h"

namespace orvanta {

Future<LoyaltyBalance> GetLoyaltyBalance::call(const LoyaltyCustomerParams& p) {
  return repository_->getBalance(p.actorId, p.customerId);
}

Future<std::vector<LoyaltyHistoryEntry>> GetLoyaltyHistory::call(const LoyaltyCustomerParams& p) {
  return repository_->getHistory(p.actorId, p.customerId);
}

Future<LoyaltySettings> GetLoyaltySettings::call(const QString& actorId) { return repository_->getSettings(actorId); }

Future<LoyaltySettings> SetLoyaltySettings::call(const SetLoyaltySettingsParams& p) {
  return repository_->setSettings(p.actorId, p.settings);
}

// The struct is passed whole, so a field added to it reaches the repository without a change here.
Future<LoyaltyBalance> AdjustLoyalty::call(const AdjustLoyaltyParams& p) { return repository_->adjust(p); }

}  // namespace orvanta
