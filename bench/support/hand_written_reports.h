#pragma once

// The reports' reads written by hand, for the benchmarks that hold a report against plain SQL on
// the generated lounge file: the same rows read and the same totals computed, nothing left out.

#include "core/database/app_database.h"

#include <cstdint>
#include <string>

namespace orvanta {

// The two bound values of a period: `first` at 00:00:00.000 to `last` at 23:59:59.999.
[[nodiscard]] SqlArgs handWrittenPeriod(const DateTime& first, const DateTime& last);

// The period's consumption lines (counter sales and returns, tab charges and cafeteria items of
// the sessions that ended in it), taking the period's bounds three times.
[[nodiscard]] std::string periodLines();
[[nodiscard]] SqlArgs threeTimes(const SqlArgs& args);

// The counter rows' totals: sales net of tax, their count, returns and corrections net of tax,
// operating expenses.
struct CounterTotals {
  int64_t sales = 0, saleCount = 0, returns = 0, corrections = 0, expenses = 0;
};
[[nodiscard]] CounterTotals counterTotals(AppDatabase& d, const SqlArgs& period);

struct ProfitFigures {
  int64_t revenue = 0, sessions = 0, sales = 0, cafeteria = 0, expenses = 0, cost = 0, unknownLines = 0,
          integrityIssues = 0;
};
// The profit and loss report's reads and totals, in one transaction.
[[nodiscard]] ProfitFigures handWrittenProfitLoss(AppDatabase& d, const SqlArgs& period);

}  // namespace orvanta
