#pragma once

#include "features/customers/domain/repositories/loyalty_repository.h"

#include <memory>

namespace orvanta {

class AppDatabase;
class Clock;

// Over the loyalty ledger and its entries. Validation and database refusals keep their own code
// (LOYALTY_RATE_INVALID, LOYALTY_REASON_REQUIRED, LOYALTY_ADJUST_INVALID, LOYALTY_REQUEST_CONFLICT,
// LOYALTY_DISABLED, CUSTOMER_MERGED); any other error becomes UnexpectedFailure
// "فشل تنفيذ عملية الولاء: " with its text. Audit rows: "loyalty_settings_changed" and
// "loyalty_adjust", entity type "loyalty".
class LoyaltyRepositoryImpl : public LoyaltyRepository {
 public:
  explicit LoyaltyRepositoryImpl(std::shared_ptr<AppDatabase> db, std::shared_ptr<const Clock> clock = nullptr);

  Future<LoyaltyBalance> getBalance(const QString& actorId, const QString& customerId) override;
  Future<std::vector<LoyaltyHistoryEntry>> getHistory(const QString& actorId, const QString& customerId) override;
  Future<LoyaltySettings> getSettings(const QString& actorId) override;
  Future<LoyaltySettings> setSettings(const QString& actorId, const LoyaltySettings& settings) override;
  Future<LoyaltyBalance> adjust(const AdjustLoyaltyParams& params) override;

 private:
  std::shared_ptr<AppDatabase> db_;
  std::shared_ptr<const Clock> clock_;
};

}  // namespace orvanta
