#pragma once

#include "core/utils/date_time.h"

#include <cstdint>

namespace orvanta {

class AppDatabase;

struct InventoryGainLossSummary {
  int64_t inventoryGains = 0;
  int64_t inventoryLosses = 0;  // positive
  int64_t integrityIssueCount = 0;

  friend bool operator==(const InventoryGainLossSummary&, const InventoryGainLossSummary&) = default;
};

// The money of a period's stock counts: each count movement is counted only when its valuation
// record (same id) agrees with it; every movement that does not, and every valuation record of
// the period whose movement is missing, is an integrity issue. Reads only, on the worker.
class InventoryGainLossReader {
 public:
  explicit InventoryGainLossReader(AppDatabase& db) : db_(db) {}

  // ValidationException "MONEY_ARITHMETIC_OVERFLOW" when a sum leaves 64 bits.
  [[nodiscard]] InventoryGainLossSummary between(const DateTime& start, const DateTime& end) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
