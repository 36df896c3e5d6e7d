#pragma once

#include "core/database/drawer_cash_queries.h"
#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

// One shift's cash picture, in piastres; outflows are positive. cashIn + cashReturns +
// cashExpenses alone do not give expectedBalance: debt collections, package sales and refunds
// and supplier payments move it too. `movements` has every kind that moved the drawer, from the
// same breakdown as the expected cash, so opening + movements is the expected cash (for a closed
// shift, the figure it was closed against unless rows were dated into its window later).
struct ShiftSummary {
  QString shiftId;
  QString employeeId;
  int64_t openingBalance = 0;
  int64_t cashIn = 0;  // cash sales and session settlements
  int64_t cashReturns = 0;
  int64_t cashExpenses = 0;
  int64_t expectedBalance = 0;
  std::optional<int64_t> actualBalance;
  std::optional<int64_t> difference;
  DateTime openedAt;
  std::optional<DateTime> closedAt;
  int64_t salesCount = 0;
  int64_t returnsCount = 0;
  int64_t expensesCount = 0;
  std::map<QString, int64_t> tenderTotals;  // payment method -> money in by it
  std::vector<DrawerMovement> movements;

  friend bool operator==(const ShiftSummary&, const ShiftSummary&) = default;
};

void PrintTo(const ShiftSummary& summary, std::ostream* os);

}  // namespace orvanta
