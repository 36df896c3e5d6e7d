#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// The loyalty rules kept in the settings table. Rates are used as stored, zero and negative
// included; the operations that need a rate refuse one below 1 (LOYALTY_RATE_INVALID).
struct LoyaltySettings {
  bool enabled = false;
  int64_t pointsPerUnit = 1;         // points for every whole unit paid
  int64_t unitPiastres = 1000;       // the unit, in piastres
  int64_t pointValuePiastres = 50;   // what one redeemed point takes off a bill

  [[nodiscard]] bool ratesValid() const { return pointsPerUnit >= 1 && unitPiastres >= 1 && pointValuePiastres >= 1; }

  friend bool operator==(const LoyaltySettings&, const LoyaltySettings&) = default;
};

// How much of a redemption a correction gives back: in proportion to the money refunded, or all.
enum class LoyaltyCorrectionScope { moneyRefund, fullSettlement };

// A customer's points: the sum over the merge family; may be negative.
struct LoyaltyBalance {
  int64_t points = 0;
  friend bool operator==(const LoyaltyBalance&, const LoyaltyBalance&) = default;
};

// One loyalty entry as users see it. A reverse entry's collection allocation text is not shown.
struct LoyaltyHistoryEntry {
  QString kind;
  int64_t points = 0;
  DateTime createdAt;
  std::optional<QString> transactionId;
  std::optional<QString> sessionId;
  std::optional<QString> sourceEntryId;
  std::optional<QString> employeeId;
  std::optional<QString> employeeName;  // the account's username when it is still stored
  std::optional<QString> reason;
  friend bool operator==(const LoyaltyHistoryEntry&, const LoyaltyHistoryEntry&) = default;
};

// The points a cashier chose to spend on a bill and the value of one point when chosen.
struct LoyaltyRedemption {
  int64_t points = 0;
  int64_t pointValuePiastres = 0;

  // The piastres the points take off `bill`: never more than the whole points that fit in it.
  [[nodiscard]] int64_t discountForBill(int64_t bill) const;

  friend bool operator==(const LoyaltyRedemption&, const LoyaltyRedemption&) = default;
};

}  // namespace orvanta
