/*
 * Reads the two stored cost columns of a line into one CostBasis, from whose kind alone the
 * provenance and the tally are then derived. A text that parse does not recognise ends as unknown,
 * which no counter records.
 */
#include "core/costing/cost_basis.h"

namespace orvanta {

CostBasis CostBasis::parse(std::optional<int64_t> totalCostSnapshot, const std::optional<QString>& costBasis) {
  // Both columns are needed: a snapshot of 500 without a basis text is unknown too.
  if (!totalCostSnapshot || !costBasis) return unknown();
  const QString& text = *costBasis;
  if (text == QLatin1String(kProductCostAtConsumption)) return phaseAEstimate();
  if (text == QLatin1String(kMovingWeightedAverageVerified)) return verifiedAverage();
  if (text == QLatin1String(kMovingWeightedAverageEstimated) || text == QLatin1String(kLegacyMovingWeightedAverage)) {
    return estimatedAverage();
  }
  return unknown();
}

CostProvenance CostBasis::provenance() const {
  switch (kind_) {
    case CostBasisKind::movingWeightedAverageVerified: return CostProvenance::verified;
    case CostBasisKind::phaseAEstimate:
    case CostBasisKind::movingWeightedAverageEstimated: return CostProvenance::estimated;
    case CostBasisKind::unknown: break;
  }
  return CostProvenance::unknown;
}

void PrintTo(CostBasis basis, std::ostream* os) {
  // Indexed by the enum's number, so the names must keep the declaration order of CostBasisKind.
  static const char* const kNames[] = {"phaseAEstimate", "movingWeightedAverageVerified",
                                       "movingWeightedAverageEstimated", "unknown"};
  *os << "CostBasis(" << kNames[static_cast<int>(basis.kind())] << ")";
}

void KnownCostLineCounts::add(CostBasis basis) {
  switch (basis.kind()) {
    case CostBasisKind::phaseAEstimate: ++phaseAEstimateCount; break;
    case CostBasisKind::movingWeightedAverageVerified: ++verifiedCount; break;
    case CostBasisKind::movingWeightedAverageEstimated: ++estimatedCount; break;
    // Unknown lines are skipped: of 5 lines with 2 unknown, the three counts add up to 3.
    case CostBasisKind::unknown: break;
  }
}

}  // namespace orvanta
