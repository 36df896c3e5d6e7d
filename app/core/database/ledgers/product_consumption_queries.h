#pragma once

#include "core/costing/cost_basis.h"
#include "core/utils/date_time.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

class AppDatabase;

enum class ProductConsumptionSource { counterSale, counterReturn, sessionTab, sessionCafeteria };

// One sold, returned or consumed item line with the cost frozen on it when its stock moved.
struct ProductConsumptionLine {
  QString productId;
  QString productName;
  QString categoryId;
  int64_t quantity = 0;
  int64_t netTotal = 0;
  std::optional<int64_t> totalCostSnapshot;
  std::optional<QString> costBasis;
  ProductConsumptionSource source = ProductConsumptionSource::counterSale;
  std::optional<QString> sessionId;

  // The snapshot when its basis counts the cost as known; none otherwise.
  [[nodiscard]] std::optional<int64_t> cost() const;

  friend bool operator==(const ProductConsumptionLine&, const ProductConsumptionLine&) = default;
};

// One product's consumption lines of a period, summed. Costs are split as the ledger uses them:
// the lines other than counter returns (cost of goods) and the counter-return lines (returned
// cost, as magnitudes); each side's sum covers its lines with a known cost, and its unknown count
// says how many had none.
struct ProductConsumptionTotal {
  QString productId;
  QString productName;
  QString categoryId;
  int64_t quantity = 0;
  int64_t netTotal = 0;
  int64_t knownCost = 0;
  int64_t unknownCostLines = 0;
  int64_t returnedKnownCost = 0;
  int64_t unknownReturnedCostLines = 0;
  KnownCostLineCounts knownCostLines;

  friend bool operator==(const ProductConsumptionTotal&, const ProductConsumptionTotal&) = default;
};

// The products that left the shop: counter lines at the transaction's time, lines charged to a
// session (tab charges and the session's cafeteria orders) when the session is completed, at
// its end time. Reads only; runs on the database worker.
class ProductConsumptionQueries {
 public:
  explicit ProductConsumptionQueries(AppDatabase& db) : db_(db) {}

  // Counter lines, then session tab lines, then session cafeteria lines of the period.
  [[nodiscard]] std::vector<ProductConsumptionLine> linesBetween(const DateTime& start, const DateTime& end) const;
  // The same lines summed per product in SQL, by product id; the line counts of KnownCostLineCounts
  // included. A sum past 64 bits fails (SQLite's integer overflow).
  [[nodiscard]] std::vector<ProductConsumptionTotal> totalsByProductBetween(const DateTime& start,
                                                                            const DateTime& end) const;
  // All of the period's lines summed as one total (no product, name or category), for a caller
  // that needs only the costs and the line counts: one pass, no grouping.
  [[nodiscard]] ProductConsumptionTotal totalBetween(const DateTime& start, const DateTime& end) const;
  // Session id -> the summed known cost of everything charged to it, none when any of it is
  // unknown; sessions without lines are absent. Ids go in slices of 200.
  [[nodiscard]] QHash<QString, std::optional<int64_t>> tabCostBySession(const std::vector<QString>& sessionIds) const;

 private:
  AppDatabase& db_;
};

[[nodiscard]] int64_t unknownCostLineCountOf(const std::vector<ProductConsumptionLine>& lines);

}  // namespace orvanta
