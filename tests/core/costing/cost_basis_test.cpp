/*
 * Fixes how a stored cost snapshot and its basis text become a CostBasis, how order lines are
 * counted by that basis, and how a passive stock movement gets its id. The cost tests go from
 * parsing single values to counting whole lines and judging the counts. The identity test compares
 * ids with ones computed by a separate test helper from the joined text.
 */
#include "core/costing/cost_basis.h"
#include "core/costing/passive_movement_identity.h"

#include "support/name_based_uuid.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(CostBasis, ParsesTheStoredSnapshotAndTextExactly) {
  struct Case {
    std::optional<int64_t> snapshot;
    std::optional<QString> text;
    CostBasis expected;
    CostProvenance provenance;
  };
  // A basis is known only with both a snapshot and an exact text: other case, a leading space or
  // either part missing gives unknown. A snapshot of 0 is a real cost, not a missing one.
  const Case cases[] = {
      {1500, "moving_weighted_average", CostBasis::estimatedAverage(), CostProvenance::estimated},
      {1500, "moving_weighted_average_estimated", CostBasis::estimatedAverage(), CostProvenance::estimated},
      {1500, "moving_weighted_average_verified", CostBasis::verifiedAverage(), CostProvenance::verified},
      {0, "product_cost_at_consumption", CostBasis::phaseAEstimate(), CostProvenance::estimated},
      {1500, "MOVING_WEIGHTED_AVERAGE_VERIFIED", CostBasis::unknown(), CostProvenance::unknown},
      {1500, " moving_weighted_average", CostBasis::unknown(), CostProvenance::unknown},
      {std::nullopt, "moving_weighted_average_verified", CostBasis::unknown(), CostProvenance::unknown},
      {1500, std::nullopt, CostBasis::unknown(), CostProvenance::unknown},
  };
  for (const Case& c : cases) {
    const CostBasis basis = CostBasis::parse(c.snapshot, c.text);
    // The label shows the text alone, so the two verified rows, with and without a snapshot, print
    // the same.
    const std::string label = c.text ? c.text->toStdString() : "(none)";
    EXPECT_EQ(basis, c.expected) << label;
    EXPECT_EQ(basis.provenance(), c.provenance) << label;
  }
  EXPECT_TRUE(CostBasis::estimatedAverage().hasKnownCost());
  EXPECT_TRUE(CostBasis::estimatedAverage().isMovingWeightedAverage());
  EXPECT_TRUE(CostBasis::phaseAEstimate().hasKnownCost());
  EXPECT_FALSE(CostBasis::phaseAEstimate().isMovingWeightedAverage());
  EXPECT_FALSE(CostBasis::unknown().hasKnownCost());
  EXPECT_FALSE(CostBasis::unknown().isMovingWeightedAverage());
}

TEST(CostBasis, CountsKnownCostLinesByKindAndJudgesReliability) {
  struct Line {
    std::optional<int64_t> totalCostSnapshot;
    std::optional<QString> costBasis;
  };
  const std::vector<Line> lines = {
      {100, "product_cost_at_consumption"}, {200, "product_cost_at_consumption"},
      {300, "moving_weighted_average_verified"}, {400, "moving_weighted_average"},
      {std::nullopt, "moving_weighted_average"},
  };
  // The lines of 100 and 200 give the 2, those of 300 and 400 one each. The fifth names an average
  // but has no snapshot, so it is not counted.
  EXPECT_EQ(KnownCostLineCounts::of(lines), (KnownCostLineCounts{2, 1, 1}));

  // One nonzero count, in either place, is enough to make the profit incomplete.
  EXPECT_FALSE((ProfitReliability{0, 0}).isIncomplete());
  EXPECT_TRUE((ProfitReliability{0, 1}).isIncomplete());
  EXPECT_TRUE((ProfitReliability{3, 0}).isIncomplete());
}

TEST(PassiveMovementIdentity, IsANameBasedUuidOverTheJoinedFields) {
  const QString id = passiveMovementId(StockDirection::outbound, "p1", "order-7", "cafeteria_order");
  // The hashed text runs in the reverse order of the arguments: type, reference, product, then
  // direction.
  EXPECT_EQ(id, testing::independentUuidV5(QStringLiteral("6f0e2a14-9c3b-4d71-8a55-2e1b7c9d0f43"),
                                           "cafeteria_order|order-7|p1|out"));
  // The same fields give the same id on a second call, while the direction alone changes it.
  EXPECT_EQ(passiveMovementId(StockDirection::outbound, "p1", "order-7", "cafeteria_order"), id);
  EXPECT_NE(passiveMovementId(StockDirection::inbound, "p1", "order-7", "cafeteria_order"), id);
  EXPECT_EQ(passiveMovementId(StockDirection::inbound, "p1", "r-1", "return"),
            testing::independentUuidV5(QStringLiteral("6f0e2a14-9c3b-4d71-8a55-2e1b7c9d0f43"), "return|r-1|p1|in"));
  // Nothing is escaped: a "|" inside a field moves the boundaries but is hashed as it stands.
  EXPECT_EQ(passiveMovementId(StockDirection::inbound, "c", "b", "a|x"),
            testing::independentUuidV5(QStringLiteral("6f0e2a14-9c3b-4d71-8a55-2e1b7c9d0f43"), "a|x|b|c|in"));
  EXPECT_EQ(stockDirectionSign(StockDirection::inbound), 1);
  EXPECT_EQ(stockDirectionSign(StockDirection::outbound), -1);
  // These tokens end the hashed text, so changing one would change the id of every movement in
  // that direction.
  EXPECT_EQ(stockDirectionToken(StockDirection::inbound), "in");
  EXPECT_EQ(stockDirectionToken(StockDirection::outbound), "out");
}

}  // namespace
}  // namespace orvanta
