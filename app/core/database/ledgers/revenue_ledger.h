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
  OrderedAmounts saleCountByPaymentMethod;  // "sale" rows by their stored method
  // The consumption lines of the period (counter sales and returns, tab charges and cafeteria
  // items of the sessions that ended in it), summed per product, with how their costs are known.
  std::vector<ProductConsumptionTotal> consumptionByProduct;
  int64_t unknownCostLines = 0;
  KnownCostLineCounts knownCostLines;

  [[nodiscard]] int64_t netRevenue() const;
  [[nodiscard]] std::optional<int64_t> grossProfit() const;
  [[nodiscard]] std::optional<int64_t> netProfit() const;
  [[nodiscard]] int64_t unknownCostLineCount() const { return unknownCostLines; }
  [[nodiscard]] KnownCostLineCounts knownCostLineCounts() const { return knownCostLines; }

  friend bool operator==(const LedgerSummary&, const LedgerSummary&) = default;
};

// What a caller needs of a period's summary; the parts left out stay at 0 (costs absent). The
// counter rows (sales, returns, expenses) are always summed.
struct LedgerParts {
  bool sessions = true;     // session and package revenue
  bool consumption = true;  // the consumption lines by product, with how their costs are known
  // With the consumption: false sums the lines as one total (the costs and line counts) and
  // leaves consumptionByProduct empty, for a caller that never reads it per product.
  bool byProduct = true;
  bool costOfGoods = true;  // the cost of goods and the returned cost (needs the consumption)
  bool stock = true;        // stock-count gains and losses
};

// Revenue recognition: counter sales and returns when recorded, a play session once, in full,
// at its end time (total cost less its settlements' tax), prepaid packages as they are used.
// Reads only, statement by statement, on the worker; the sums run in SQL, so a period of many
// rows is not carried into memory row by row.
class RevenueLedger {
 public:
  explicit RevenueLedger(AppDatabase& db) : db_(db) {}

  [[nodiscard]] LedgerSummary between(const DateTime& start, const DateTime& end, LedgerParts parts = {}) const;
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
