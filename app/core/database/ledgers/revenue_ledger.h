#pragma once

#include "core/costing/cost_basis.h"
#include "core/database/ledgers/managerial_accounting_report.h"
#include "core/database/ledgers/product_consumption_queries.h"
#include "core/database/tables/sessions_table.h"

#include <QHash>

namespace orvanta {

class AppDatabase;

// What a period earned, net of tax, with its costs, expenses and stock-count results.
struct LedgerSummary {
  int64_t counterRevenue = 0;
  int64_t saleCount = 0;
  int64_t sessionRevenue = 0;
  int64_t packageRevenue = 0;
  int64_t returns = 0;
  int64_t sessionCorrections = 0;
  std::optional<int64_t> costOfGoods;
  std::optional<int64_t> returnedCost;
  int64_t operatingExpenses = 0;
  int64_t inventoryGains = 0;
  int64_t inventoryLosses = 0;
  int64_t integrityIssueCount = 0;
  OrderedAmounts expensesByCategory;
  std::vector<ProductConsumptionLine> consumptionLines;

  [[nodiscard]] int64_t netRevenue() const;
  [[nodiscard]] std::optional<int64_t> grossProfit() const;
  [[nodiscard]] std::optional<int64_t> netProfit() const;
  [[nodiscard]] int64_t unknownCostLineCount() const { return unknownCostLineCountOf(consumptionLines); }
  [[nodiscard]] KnownCostLineCounts knownCostLineCounts() const { return KnownCostLineCounts::of(consumptionLines); }

  friend bool operator==(const LedgerSummary&, const LedgerSummary&) = default;
};

// Revenue recognition: counter sales and returns when recorded, a play session once, in full,
// at its end time (total cost less its settlements' tax), prepaid packages as they are used.
// Reads only, statement by statement, on the worker.
class RevenueLedger {
 public:
  explicit RevenueLedger(AppDatabase& db) : db_(db) {}

  [[nodiscard]] LedgerSummary between(const DateTime& start, const DateTime& end) const;
  // Completed, not deleted sessions that ended in the period (of the given customers when any).
  [[nodiscard]] std::vector<SessionModel> recognizedSessions(
      const DateTime& start, const DateTime& end,
      const std::optional<std::vector<QString>>& customerIds = std::nullopt) const;
  [[nodiscard]] QHash<QString, int64_t> settlementTaxBySession(const std::vector<QString>& sessionIds) const;
  [[nodiscard]] int64_t packageRevenueBetween(const DateTime& start, const DateTime& end) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
