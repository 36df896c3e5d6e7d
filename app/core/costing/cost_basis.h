#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace orvanta {

enum class CostBasisKind { phaseAEstimate, movingWeightedAverageVerified, movingWeightedAverageEstimated, unknown };
enum class CostProvenance { verified, estimated, unknown };

// How the cost frozen on an item line was obtained, read back from its two stored columns
// (`total_cost_snapshot`, `cost_basis`). Every reader of cost goes through parse, so that they
// agree on which costs are known. An unknown cost is absent, never 0.
class CostBasis {
 public:
  // The stored texts of `cost_basis`.
  static constexpr const char* kProductCostAtConsumption = "product_cost_at_consumption";
  static constexpr const char* kMovingWeightedAverageVerified = "moving_weighted_average_verified";
  static constexpr const char* kMovingWeightedAverageEstimated = "moving_weighted_average_estimated";
  // Written before verified and estimated averages were told apart; reads as estimated.
  static constexpr const char* kLegacyMovingWeightedAverage = "moving_weighted_average";

  [[nodiscard]] static CostBasis unknown() { return CostBasis(CostBasisKind::unknown); }
  [[nodiscard]] static CostBasis phaseAEstimate() { return CostBasis(CostBasisKind::phaseAEstimate); }
  [[nodiscard]] static CostBasis verifiedAverage() { return CostBasis(CostBasisKind::movingWeightedAverageVerified); }
  [[nodiscard]] static CostBasis estimatedAverage() { return CostBasis(CostBasisKind::movingWeightedAverageEstimated); }

  // No snapshot is unknown whatever the text; texts compare exactly (case and spacing count).
  [[nodiscard]] static CostBasis parse(std::optional<int64_t> totalCostSnapshot, const std::optional<QString>& costBasis);

  [[nodiscard]] CostBasisKind kind() const { return kind_; }
  // The snapshot may be used as the line's cost (a snapshot of 0 is a known cost of 0).
  [[nodiscard]] bool hasKnownCost() const { return kind_ != CostBasisKind::unknown; }
  // The cost came from the moving-weighted-average engine, so a restore can give it back to the pool.
  [[nodiscard]] bool isMovingWeightedAverage() const {
    return kind_ == CostBasisKind::movingWeightedAverageVerified || kind_ == CostBasisKind::movingWeightedAverageEstimated;
  }
  [[nodiscard]] CostProvenance provenance() const;

  friend bool operator==(CostBasis, CostBasis) = default;

 private:
  explicit CostBasis(CostBasisKind kind) : kind_(kind) {}
  CostBasisKind kind_;
};

void PrintTo(CostBasis basis, std::ostream* os);

// Consumption lines with a known cost, by kind.
struct KnownCostLineCounts {
  int64_t phaseAEstimateCount = 0;
  int64_t verifiedCount = 0;
  int64_t estimatedCount = 0;

  // Counts any lines with `totalCostSnapshot` and `costBasis` fields (consumption lines).
  template <class Line>
  [[nodiscard]] static KnownCostLineCounts of(const std::vector<Line>& lines) {
    KnownCostLineCounts counts;
    for (const Line& line : lines) counts.add(CostBasis::parse(line.totalCostSnapshot, line.costBasis));
    return counts;
  }
  void add(CostBasis basis);

  friend bool operator==(const KnownCostLineCounts&, const KnownCostLineCounts&) = default;
};

// The two counts that make a period's profit figure incomplete.
struct ProfitReliability {
  int64_t unknownCostLineCount = 0;
  int64_t inventoryIntegrityIssueCount = 0;

  [[nodiscard]] bool isIncomplete() const { return unknownCostLineCount > 0 || inventoryIntegrityIssueCount > 0; }

  friend bool operator==(const ProfitReliability&, const ProfitReliability&) = default;
};

}  // namespace orvanta
