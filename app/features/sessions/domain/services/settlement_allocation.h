#pragma once

#include "core/database/ledgers/settlement_allocations.h"

#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace orvanta {

// Inputs and result of splitting one session settlement over its components (piastres).
struct SettledPosLine {
  QString ref;      // transaction_items id
  int64_t net = 0;  // item total − item discount
  int64_t tax = 0;  // item tax
};

struct SettledPosCharge {
  int64_t amount = 0;
  int64_t tax = 0;
  std::vector<SettledPosLine> lines;
};

struct SettledCafeteriaOrder {
  int64_t total = 0;
  std::vector<std::pair<QString, int64_t>> items;  // (cafeteria_order_items id, item total)
};

struct SettlementShare {
  int64_t net = 0;
  int64_t tax = 0;
  friend bool operator==(const SettlementShare&, const SettlementShare&) = default;
};

struct SettlementAllocation {
  std::map<QString, SettlementShare> lines;  // by line ref
  int64_t timeNet = 0;
  int64_t timeTax = 0;
  friend bool operator==(const SettlementAllocation&, const SettlementAllocation&) = default;
};

// Splits a settlement of `total` with `tax`: tab items keep their stored net and tax; the rest
// of the tax (time and cafeteria) is spread by largest remainder, ties to the lower index, over
// the time net and the order totals, then each order's total and tax over its items.
[[nodiscard]] SettlementAllocation allocateSettlement(int64_t total, const std::vector<SettledPosCharge>& charges,
                                                      const std::vector<SettledCafeteriaOrder>& orders, int64_t tax);

// What was paid (the bill less its loyalty discount) spread over the time and over `lines` (tab
// items and cafeteria items, in the snapshot's order) in proportion to `allocation`, tax
// included: the snapshot's time net and tax and each line's net and tax.
[[nodiscard]] SettlementAllocations paidShares(const SettlementAllocation& allocation, int64_t paid,
                                               std::vector<SettlementLineSnapshot> lines);

}  // namespace orvanta
