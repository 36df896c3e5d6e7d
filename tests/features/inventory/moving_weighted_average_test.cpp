/*
 * Checks the moving weighted average arithmetic on plain value pools, each a quantity, a value in
 * piastres and a status, with no database. A pool goes in and a new pool comes out, so a sequence
 * of operations is tested by feeding the returned pool into the next call. The status rules are
 * held as a table: each row joins a starting pool, a closure that runs one operation, and either
 * the expected pool or the code of the refusal. One parameterised test runs the rows and picks the
 * branch by whether a result pool is present.
 */
#include "features/inventory/domain/services/moving_weighted_average.h"

#include "core/error/exceptions.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

using S = InventoryValuationStatus;
// Const and shared by the tests and the closures below; what changes from call to call is the pool
// passed in.
const MovingWeightedAverage mwa;

// "<code>" of what `work` throws, "" when it returns.
template <class Work>
QString codeOf(Work work) {
  // An exception of another type is not caught here and fails the test on its own. A missing
  // refusal shows up as "" against the expected code.
  try {
    work();
    return {};
  } catch (const AppException& e) {
    return e.code();
  }
}

TEST(MovingWeightedAverageTest, ConsumptionTakesTheTruncatedAverageAndTheLastUnitsTakeTheRest) {
  InventoryValuePool pool{3, 1000, S::verified};
  // 1000 / 3 gives 333 and leaves {2, 667}; 667 / 2 gives 333 and leaves {1, 334}; the last unit
  // takes all 334. The costs add up to the 1000 that went in, so no piastre is lost to truncation.
  std::vector<int64_t> costs;
  for (int i = 0; i < 3; ++i) {
    const MwaConsumeResult out = mwa.consume(pool, 1);
    costs.push_back(out.cogsPiastres);
    pool = out.pool;
  }
  EXPECT_EQ(costs, (std::vector<int64_t>{333, 333, 334}));
  EXPECT_EQ(pool, InventoryValuePool::zero());

  // 100 * 3 / 7 is 42.86, cut to 42. The other 58 stay with the 4 remaining units, and the status
  // is carried over.
  const MwaConsumeResult part = mwa.consume({7, 100, S::estimatedOpening}, 3);
  EXPECT_EQ(part.cogsPiastres, 42);
  EXPECT_EQ(part.pool, (InventoryValuePool{4, 58, S::estimatedOpening}));
  // Stock worth nothing can still be consumed, at cost 0.
  EXPECT_EQ(mwa.consume({5, 0, S::verified}, 2).cogsPiastres, 0);
}

TEST(MovingWeightedAverageTest, AllocationDoesNotOverflowWhereTheProductExceeds64Bits) {
  // This is 2^62 - 1, so quantity times value is near 2^124. The average is exactly 1 piastre a
  // unit, so taking big - 1 units must cost exactly big - 1.
  const int64_t big = std::numeric_limits<int64_t>::max() / 2;
  const MwaConsumeResult out = mwa.consume({big, big, S::verified}, big - 1);
  EXPECT_EQ(out.cogsPiastres, big - 1);
  EXPECT_EQ(out.pool, (InventoryValuePool{1, 1, S::verified}));
  // Here the sum is what cannot be held: 2^63 - 2 units plus another 2^62 - 1 pass the int64
  // limit, which is refused with a code and does not wrap.
  EXPECT_EQ(codeOf([&] { (void)mwa.receive({big * 2, 10, S::verified}, ReceiveProvenance::purchaseReceipt, big, 1); }),
            "MONEY_ARITHMETIC_OVERFLOW");
}

// The status transitions of every operation, from each starting pool.
struct Transition {
  // Becomes part of the test's name, so it must be unique in the table and hold only letters,
  // digits or underscores.
  const char* name;
  InventoryValuePool from;
  std::function<InventoryValuePool(const InventoryValuePool&)> step;
  std::optional<InventoryValuePool> to;  // none: refused with `code`
  const char* code = "";
};

auto receiveAs(ReceiveProvenance p, int64_t q, int64_t v) {
  // Captures by value, because the arguments are gone by the time the table row is run.
  return [=](const InventoryValuePool& pool) { return mwa.receive(pool, p, q, v); };
}
auto restoreAs(RestoreProvenance p, int64_t q, int64_t v) {
  // The value comes before the provenance and the quantity here, unlike in receive. Both numbers
  // are int64_t, so swapping them would still compile.
  return [=](const InventoryValuePool& pool) { return mwa.restoreOriginalCost(pool, v, p, q); };
}
auto consumeOf(int64_t q) {
  // Drops the cost; the table compares pools only.
  return [=](const InventoryValuePool& pool) { return mwa.consume(pool, q).pool; };
}
auto declare(int64_t q, int64_t v, S status = S::estimatedOpening) {
  return [=](const InventoryValuePool& pool) { return mwa.declareOpening(pool, q, status, v); };
}

class TransitionTest : public ::testing::TestWithParam<Transition> {};

TEST_P(TransitionTest, FollowsTheTable) {
  const Transition& t = GetParam();
  // A row with a result must not throw. A row without one must throw an AppException that carries
  // its code.
  if (t.to) {
    EXPECT_EQ(t.step(t.from), *t.to);
  } else {
    EXPECT_EQ(codeOf([&] { (void)t.step(t.from); }), QString::fromLatin1(t.code));
  }
}

const InventoryValuePool kEmpty = InventoryValuePool::zero();
// Five units counted but not valued. An unknown pool must have value 0: the row with {5, 7} is
// refused as an invalid pool.
const InventoryValuePool kUnknown{5, 0, S::unknown};
const InventoryValuePool kEstimated{2, 100, S::estimatedOpening};
// Same figures as kEstimated, so where the same step ends in different pools, the status alone
// made the difference.
const InventoryValuePool kVerified{2, 100, S::verified};
constexpr auto kPurchase = ReceiveProvenance::purchaseReceipt;
constexpr auto kOperator = ReceiveProvenance::operatorValued;
constexpr auto kRV = RestoreProvenance::verified;
constexpr auto kRE = RestoreProvenance::estimated;

// An estimated pool stays estimated until it is emptied, and one operator-valued receipt or
// estimated restore turns a verified pool estimated. Unknown stock refuses all but a declaration,
// which replaces the figures: 5 units become 8, not 13. Negative input and zero quantity have
// separate codes, so consuming -1 gives MWA_NEGATIVE_INPUT and consuming 0 gives
// MWA_INVALID_QUANTITY.
INSTANTIATE_TEST_SUITE_P(
    MovingWeightedAverage, TransitionTest,
    ::testing::Values(
        Transition{"emptyReceivePurchase", kEmpty, receiveAs(kPurchase, 2, 50), InventoryValuePool{2, 50, S::verified}},
        Transition{"emptyReceiveOperator", kEmpty, receiveAs(kOperator, 2, 50), InventoryValuePool{2, 50, S::estimatedOpening}},
        Transition{"emptyConsume", kEmpty, consumeOf(1), std::nullopt, "MWA_INSUFFICIENT_STOCK"},
        Transition{"emptyRestoreVerified", kEmpty, restoreAs(kRV, 1, 30), InventoryValuePool{1, 30, S::verified}},
        Transition{"emptyRestoreEstimated", kEmpty, restoreAs(kRE, 1, 30), InventoryValuePool{1, 30, S::estimatedOpening}},
        Transition{"emptyDeclare", kEmpty, declare(3, 90), InventoryValuePool{3, 90, S::estimatedOpening}},
        Transition{"emptyDeclareZero", kEmpty, declare(0, 0), kEmpty},
        Transition{"emptyDeclareValueWithoutQuantity", kEmpty, declare(0, 5), std::nullopt, "MWA_VALUE_WITHOUT_QUANTITY"},
        Transition{"emptyDeclareVerified", kEmpty, declare(3, 90, S::verified), std::nullopt, "MWA_INVALID_STATUS"},
        Transition{"unknownReceive", kUnknown, receiveAs(kPurchase, 1, 10), std::nullopt, "MWA_UNKNOWN_STOCK"},
        Transition{"unknownReceiveOperator", kUnknown, receiveAs(kOperator, 1, 10), std::nullopt, "MWA_UNKNOWN_STOCK"},
        Transition{"unknownConsume", kUnknown, consumeOf(1), std::nullopt, "MWA_UNKNOWN_STOCK"},
        Transition{"unknownRestore", kUnknown, restoreAs(kRV, 1, 10), std::nullopt, "MWA_UNKNOWN_STOCK"},
        Transition{"unknownRestoreEstimated", kUnknown, restoreAs(kRE, 1, 10), std::nullopt, "MWA_UNKNOWN_STOCK"},
        Transition{"unknownDeclareReplaces", kUnknown, declare(8, 800), InventoryValuePool{8, 800, S::estimatedOpening}},
        Transition{"unknownWithValueDeclare", InventoryValuePool{5, 7, S::unknown}, declare(8, 800), std::nullopt,
                   "MWA_INVALID_POOL"},
        Transition{"estimatedReceivePurchaseStays", kEstimated, receiveAs(kPurchase, 1, 50),
                   InventoryValuePool{3, 150, S::estimatedOpening}},
        Transition{"estimatedConsumeStays", kEstimated, consumeOf(1), InventoryValuePool{1, 50, S::estimatedOpening}},
        Transition{"estimatedConsumeAll", kEstimated, consumeOf(2), kEmpty},
        Transition{"estimatedRestoreVerifiedStays", kEstimated, restoreAs(kRV, 1, 1),
                   InventoryValuePool{3, 101, S::estimatedOpening}},
        Transition{"estimatedDeclare", kEstimated, declare(1, 1), std::nullopt, "MWA_ALREADY_VALUED"},
        Transition{"verifiedReceivePurchaseStays", kVerified, receiveAs(kPurchase, 1, 50), InventoryValuePool{3, 150, S::verified}},
        Transition{"verifiedReceiveOperator", kVerified, receiveAs(kOperator, 1, 50),
                   InventoryValuePool{3, 150, S::estimatedOpening}},
        Transition{"verifiedConsumeAll", kVerified, consumeOf(2), kEmpty},
        Transition{"verifiedRestoreVerified", kVerified, restoreAs(kRV, 1, 0), InventoryValuePool{3, 100, S::verified}},
        Transition{"verifiedRestoreEstimated", kVerified, restoreAs(kRE, 1, 0), InventoryValuePool{3, 100, S::estimatedOpening}},
        Transition{"verifiedDeclare", kVerified, declare(1, 1), std::nullopt, "MWA_ALREADY_VALUED"},
        Transition{"inconsistentEmptyDeclare", InventoryValuePool{0, 5, S::empty}, declare(1, 1), std::nullopt,
                   "MWA_INVALID_POOL"},
        Transition{"receiveZeroQuantity", kVerified, receiveAs(kPurchase, 0, 50), std::nullopt, "MWA_INVALID_QUANTITY"},
        Transition{"receiveZeroValue", kEmpty, receiveAs(kPurchase, 4, 0), InventoryValuePool{4, 0, S::verified}},
        Transition{"receiveNegative", kVerified, receiveAs(kPurchase, 1, -1), std::nullopt, "MWA_NEGATIVE_INPUT"},
        Transition{"consumeZero", kVerified, consumeOf(0), std::nullopt, "MWA_INVALID_QUANTITY"},
        Transition{"consumeNegative", kVerified, consumeOf(-1), std::nullopt, "MWA_NEGATIVE_INPUT"},
        Transition{"restoreZero", kVerified, restoreAs(kRV, 0, 1), std::nullopt, "MWA_INVALID_QUANTITY"},
        Transition{"declareNegative", kEmpty, declare(-1, 0), std::nullopt, "MWA_NEGATIVE_INPUT"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MovingWeightedAverageTest, ARunEmptyPoolTurnsVerifiedAgainOnTheNextPurchase) {
  InventoryValuePool pool = mwa.receive({2, 100, S::verified}, ReceiveProvenance::operatorValued, 1, 10);
  EXPECT_EQ(pool.status, S::estimatedOpening);
  // Takes all 3 units and their 110 piastres, which leaves the empty pool. The estimated status
  // goes with them, so the next purchase starts as verified.
  pool = mwa.consume(pool, 3).pool;
  pool = mwa.receive(pool, ReceiveProvenance::purchaseReceipt, 1, 10);
  EXPECT_EQ(pool, (InventoryValuePool{1, 10, S::verified}));
}

TEST(InventoryValuationStatusTest, ParsesExactlyTheFourStorageTexts) {
  for (S s : {S::unknown, S::empty, S::estimatedOpening, S::verified}) {
    EXPECT_EQ(parseInventoryValuationStatus(inventoryValuationStatusText(s)), s);
  }
  // The match is case-sensitive: "Verified" is refused. The exception is caught by hand because
  // its message and the offending text are both checked.
  try {
    (void)parseInventoryValuationStatus(QStringLiteral("Verified"));
    ADD_FAILURE();
  } catch (const InventoryValuationStatusFormatError& e) {
    EXPECT_STREQ(e.what(), "Unknown inventory valuation status");
    EXPECT_EQ(e.source(), "Verified");
  }
}

}  // namespace
}  // namespace orvanta
