/*
 * Turns batches of stock lines from one document into inventory movements and checks the cost or
 * restore result reported per line. Each test seeds products with a quantity and a total value,
 * applies a batch, and compares the answer with the pools and row counts left in the database.
 * Lines of one product are written together, and a document applied again is answered from its
 * earlier write, so document ids matter as much as quantities.
 */
#include "features/inventory/data/datasources/stock_line_mutations.h"

#include "stock_engine_fixture.h"

namespace orvanta::testing {
namespace {

using S = InventoryValuationStatus;

// The default saleId makes repeated calls describe the same sale, which the replay checks rely on;
// a batch meant as a new document has to pass its own id.
StockLineMutationBatch saleOf(std::vector<StockLineMutation> lines, const QString& saleId = QStringLiteral("sale-1")) {
  return {std::move(lines), QStringLiteral("sale"), saleId, StockDirection::outbound, QStringLiteral("subtraction"),
          QStringLiteral("user-1"), QStringLiteral("بيع")};
}

StockLineMutationBatch returnOf(std::vector<StockLineMutation> lines) {
  return {std::move(lines), QStringLiteral("return"), QStringLiteral("ret-1"), StockDirection::inbound,
          QStringLiteral("return"), QStringLiteral("user-1"), QStringLiteral("مرتجع")};
}

TEST_F(StockEngineTest, LinesOfOneProductGoInOneRequestAndShareItsCost) {
  const QString a = seedProduct(3, 90, "verified");
  const QString b = seedProduct(2, 50, "estimated_opening");
  const StockLineMutationOutcome out = onWorker([&] {
    // l1 and l3 together take the 3 units of a at 90 / 3 = 30 each, so they cost 60 and 30; the
    // unit of b costs 50 / 2 = 25. l0 asks for 0 units and gets no cost entry.
    return applyStockLineMutations(writer, saleOf({{"l1", a, 2}, {"l2", b, 1}, {"l3", a, 1}, {"l0", b, 0}}));
  });
  EXPECT_EQ(out.lineCosts.value("l1"), (StockCostSnapshot{60, kVerifiedBasis}));
  EXPECT_EQ(out.lineCosts.value("l3"), (StockCostSnapshot{30, kVerifiedBasis}));
  EXPECT_EQ(out.lineCosts.value("l2"), (StockCostSnapshot{25, QStringLiteral("moving_weighted_average_estimated")}));
  EXPECT_FALSE(out.lineCosts.contains("l0"));
  EXPECT_EQ(count("inventory_movements"), 2);
  // A first, with both of its lines, then B.
  const auto order = sync([&](AppDatabase& d) {
    return d.select("SELECT product_id FROM inventory_value_events ORDER BY rowid");
  });
  ASSERT_EQ(order.size(), 2u);
  EXPECT_EQ(order[0].at(0).toText(), a);
  EXPECT_EQ(order[1].at(0).toText(), b);
  EXPECT_TRUE(movement(passiveMovementId(StockDirection::outbound, a, "sale-1", "sale")).has_value());

  // The same batch again replays: same costs, stock unchanged.
  const StockLineMutationOutcome again = onWorker([&] {
    return applyStockLineMutations(writer, saleOf({{"l1", a, 2}, {"l2", b, 1}, {"l3", a, 1}, {"l0", b, 0}}));
  });
  EXPECT_EQ(again.lineCosts, out.lineCosts);
  // The first run emptied a, so the second could not have been served from stock; its equal costs
  // have to come from what was stored.
  EXPECT_EQ(poolOf(a), InventoryValuePool::zero());
  EXPECT_EQ(count("inventory_value_events"), 2);
}

TEST_F(StockEngineTest, ABatchReplaysTheProductsItsDocumentAlreadyMovedAndWritesTheOthers) {
  const QString a = seedProduct(4, 100, "verified");
  const QString b = seedProduct(2, 50, "verified");
  onWorker([&] { return applyStockLineMutations(writer, saleOf({{"l1", a, 1}})); });
  const StockLineMutationOutcome out =
      onWorker([&] { return applyStockLineMutations(writer, saleOf({{"l1", a, 1}, {"l2", b, 1}})); });
  EXPECT_EQ(out.lineCosts.value("l1"), (StockCostSnapshot{25, kVerifiedBasis}));
  EXPECT_EQ(out.lineCosts.value("l2"), (StockCostSnapshot{25, kVerifiedBasis}));
  EXPECT_EQ(poolOf(a), (InventoryValuePool{3, 75, S::verified}));
  EXPECT_EQ(poolOf(b), (InventoryValuePool{1, 25, S::verified}));
  EXPECT_EQ(count("inventory_movements"), 2);

  // Two requests of one product in one call: the second reads what the first wrote.
  const auto results = onWorker([&] {
    return writer.consumeAll({{a, {{"x1", 1}}, "req-x1", "sale", "sale-2", "user-1", "بيع", "subtraction"},
                              {a, {{"x2", 1}}, "req-x2", "sale", "sale-3", "user-1", "بيع", "subtraction"}});
  });
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0].quantityBefore, 3);
  EXPECT_EQ(results[1].quantityBefore, 2);
  EXPECT_EQ(poolOf(a), (InventoryValuePool{1, 25, S::verified}));
}

TEST_F(StockEngineTest, ABatchFailingAtItsSecondProductLeavesNothingInsideTheCallersTransaction) {
  const QString a = seedProduct(3, 90, "verified");
  const QString b = seedProduct(1, 50, "verified");
  const QString failure = sync([&](AppDatabase& d) {
    // outcomeOf stands outside the transaction, so the exception crosses its boundary before
    // becoming text. b holds 1 unit and 2 are asked for; the consumption of a has to be undone
    // with it.
    return outcomeOf([&] { d.transaction([&] { applyStockLineMutations(writer, saleOf({{"l1", a, 1}, {"l2", b, 2}})); }); });
  });
  EXPECT_EQ(failure, "MWA_INSUFFICIENT_STOCK: الكمية المطلوبة أكبر من الرصيد المتاح");
  EXPECT_EQ(poolOf(a), (InventoryValuePool{3, 90, S::verified}));
  EXPECT_EQ(count("inventory_movements") + count("inventory_value_events"), 0);
}

TEST_F(StockEngineTest, AReturnRestoresMovingAverageLinesOnlyAndReportsEveryLine) {
  const QString a = seedProduct(1, 40, "verified");
  const StockLineMutationOutcome out = onWorker([&] {
    // r1 restores the size of its cost, although it is given as negative: 1 unit worth 40 plus 2
    // worth 80 gives 3 worth 120. r2 carries a cost too, but its basis is not a moving average, so
    // it adds neither units nor value.
    return applyStockLineMutations(writer, returnOf({{"r1", a, 2, false, -80, kVerifiedBasis},
                                                     {"r2", a, 1, false, 30, QStringLiteral("product_cost_at_consumption")},
                                                     {"r3", a, 0, false, 5, kVerifiedBasis}}));
  });
  EXPECT_EQ(requireRestoreDisposition(out.restoreDispositions, "r1"), StockRestoreDisposition::restored);
  EXPECT_EQ(requireRestoreDisposition(out.restoreDispositions, "r2"), StockRestoreDisposition::skippedUnknownCost);
  // A line of 0 units gets no disposition, and asking for one throws instead of passing as a
  // skipped line.
  EXPECT_THROW((void)requireRestoreDisposition(out.restoreDispositions, "r3"), std::logic_error);
  EXPECT_EQ(poolOf(a), (InventoryValuePool{3, 120, S::verified}));
}

TEST_F(StockEngineTest, AnOrderAndItsCancellationAreTwoWritesAndAllZeroBatchesWriteNothing) {
  const QString a = seedProduct(3, 90, "verified");
  StockLineMutationBatch order{{{"o1", a, 2}}, "cafeteria_order", "order-1", StockDirection::outbound,
                               "subtraction", "user-1", "طلب كافتيريا"};
  const StockLineMutationOutcome issued = onWorker([&] { return applyStockLineMutations(writer, order); });
  // The cancellation keeps the order's document id and line id but changes direction and movement
  // type, so it is written as a movement of its own and not answered as a replay.
  StockLineMutationBatch cancel = order;
  cancel.direction = StockDirection::inbound;
  cancel.movementType = QStringLiteral("return");
  cancel.reason = QStringLiteral("إلغاء طلب كافتيريا");
  // The restore passes on the cost the order reported, 60 for 2 units, which takes the pool from 1
  // unit worth 30 back to 3 worth 90.
  cancel.lines = {{"o1", a, 2, false, issued.lineCosts.value("o1").costPiastres, kVerifiedBasis}};
  onWorker([&] { return applyStockLineMutations(writer, cancel); });
  EXPECT_EQ(poolOf(a), (InventoryValuePool{3, 90, S::verified}));
  EXPECT_EQ(count("inventory_movements"), 2);

  const StockLineMutationOutcome nothing = onWorker([&] { return applyStockLineMutations(writer, saleOf({{"z", a, 0}}, "s-2")); });
  EXPECT_TRUE(nothing.lineCosts.isEmpty() && nothing.restoreDispositions.isEmpty());
  EXPECT_EQ(count("inventory_movements"), 2);
}

}  // namespace
}  // namespace orvanta::testing
