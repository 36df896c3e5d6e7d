#pragma once

#include "core/error/result.h"
#include "features/customers/domain/entities/loyalty.h"

#include <QString>

#include <vector>

namespace orvanta {

struct LoyaltyCustomerParams {
  QString actorId;
  QString customerId;
  friend bool operator==(const LoyaltyCustomerParams&, const LoyaltyCustomerParams&) = default;
};

struct SetLoyaltySettingsParams {
  QString actorId;
  LoyaltySettings settings;
  friend bool operator==(const SetLoyaltySettingsParams&, const SetLoyaltySettingsParams&) = default;
};

// A manual change of a customer's points; `requestId`, made once by the dialog, makes a retry
// write nothing more.
struct AdjustLoyaltyParams {
  QString actorId;
  QString customerId;
  int64_t points = 0;  // positive adds, negative removes
  QString reason;
  QString requestId;
  friend bool operator==(const AdjustLoyaltyParams&, const AdjustLoyaltyParams&) = default;
};

// What the screens read and change of the loyalty programme. Every call checks the acting user's
// right afresh in the database (getBalance and getSettings viewCustomers, getHistory
// viewCustomerFinancials, setSettings manageLoyaltySettings, adjust adjustLoyalty); each change
// is one transaction with its audit row. Answers failures, never throws.
class LoyaltyRepository {
 public:
  virtual ~LoyaltyRepository() = default;

  virtual Future<LoyaltyBalance> getBalance(const QString& actorId, const QString& customerId) = 0;
  // Newest first.
  virtual Future<std::vector<LoyaltyHistoryEntry>> getHistory(const QString& actorId, const QString& customerId) = 0;
  virtual Future<LoyaltySettings> getSettings(const QString& actorId) = 0;
  virtual Future<LoyaltySettings> setSettings(const QString& actorId, const LoyaltySettings& settings) = 0;
  // The balance after the adjustment.
  virtual Future<LoyaltyBalance> adjust(const AdjustLoyaltyParams& params) = 0;
};

}  // namespace orvanta
