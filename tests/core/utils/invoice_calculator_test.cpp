/*
 * Checks the whole-number arithmetic behind an invoice. A stored tax fraction becomes basis
 * points, these give the tax on a net amount, and discount and tax are spread over the lines so
 * that the shares add up exactly. The discount is spread first, by line amount, and the tax then
 * follows what is left of each line. tryAllocate answers nullopt where allocate throws, but a
 * subtotal that overflows throws from tryAllocate as well.
 */
#include "core/error/exceptions.h"
#include "core/utils/invoice_calculator.h"
#include "core/utils/tax_policy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace orvanta {
namespace {

using Lines = std::vector<int64_t>;

TEST(TaxPolicy, BasisPointsFromSixDecimalsHalfUpOnTheFifth) {
  struct Case {
    std::optional<double> fraction;
    int bps;
  };
  // The fraction is taken to six decimals, then rounded to four by its fifth: 0.123456 gives 1235
  // and 0.12344 gives 1234. The result is held within 0 and 10000. Infinity gives 0 like NaN and a
  // missing value, while the finite 1e300 is held at 10000.
  const Case cases[] = {
      {0.14, 1400}, {0.123456, 1235}, {0.12344, 1234}, {0.00005, 1}, {0.000049, 0},
      {0.12344999, 1235},  // the six-decimal text is itself rounded to 0.123450
      {1.5, 10000}, {1.0, 10000}, {0.99999, 10000}, {-0.1, 0}, {0.0, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0}, {std::numeric_limits<double>::infinity(), 0},
      {1e300, 10000}, {std::nullopt, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TaxPolicy::basisPointsFromFraction(c.fraction), c.bps) << (c.fraction ? *c.fraction : -999);
  }
}

TEST(TaxPolicy, ReadsTheTaxRatePreference) {
  std::optional<double> stored;
  QString askedKey;
  // The policy calls this reader when asked, so each later change to stored shows in the next call
  // without a new policy.
  const TaxPolicy policy([&](const QString& key) {
    askedKey = key;
    return stored;
  });
  EXPECT_EQ(policy.storedFraction(), 0);
  EXPECT_EQ(policy.rateBps(), 0);
  EXPECT_EQ(askedKey, "taxRate");
  stored = 1.5;
  EXPECT_EQ(policy.storedFraction(), 1.5);  // not clamped
  EXPECT_EQ(policy.rateBps(), 10000);
  stored = -0.2;
  // A negative fraction is already raised to 0 here, whereas the upper limit applies only in
  // rateBps.
  EXPECT_EQ(policy.storedFraction(), 0);
  stored = 0.14;
  EXPECT_EQ(policy.rateBps(), 1400);
}

TEST(InvoiceCalculator, TaxOnNetRoundsHalfUp) {
  struct Case {
    int64_t net;
    int64_t bps;
    int64_t tax;
  };
  // The tax is net × bps / 10000, rounded half up: 125 × 1400 / 10000 is 17.5 and gives 18, while
  // 1 × 4999 / 10000 gives 0. In the last case the product leaves 64 bits although the tax fits,
  // so the intermediate has to be wider.
  const Case cases[] = {{1000, 1400, 140}, {333, 1400, 47}, {125, 1400, 18}, {0, 1400, 0},
                        {1, 5000, 1},      {1, 4999, 0},    {999, 10000, 999}, {std::numeric_limits<int64_t>::max(), 10000, std::numeric_limits<int64_t>::max()}};
  for (const Case& c : cases) EXPECT_EQ(InvoiceCalculator::taxOnNet(c.net, c.bps), c.tax) << c.net << " @ " << c.bps;
  EXPECT_THROW((void)InvoiceCalculator::taxOnNet(100, 10001), std::invalid_argument);
  EXPECT_THROW((void)InvoiceCalculator::taxOnNet(-1, 1400), std::invalid_argument);
  EXPECT_THROW((void)InvoiceCalculator::taxOnNet(100, -1), std::invalid_argument);
}

TEST(InvoiceCalculator, SpreadsDiscountAndTaxByLargestRemainderToThePiastre) {
  struct Case {
    const char* name;
    int64_t discount;
    int64_t tax;
    Lines lines;
    std::vector<InvoiceLineAllocation> expected;
  };
  // Each line gets the whole part of its share, and the piastres left over go one each to the
  // largest remainders. 100 over {100, 200, 300} gives 16, 33 and 50 with one left, which makes
  // the first 17. Tax of 140 then runs over the nets 83, 167 and 250: 23.24, 46.76 and 70 become
  // 23, 47 and 70.
  const Case cases[] = {
      {"remainders 400, 200, 0 of 600", 100, 0, {100, 200, 300}, {{17, 0}, {33, 0}, {50, 0}}},
      {"equal remainders go to the lower index", 1, 0, {50, 50}, {{1, 0}, {0, 0}}},
      {"tax rests on the line with a net", 0, 10, {100, 0}, {{0, 10}, {0, 0}}},
      {"tax spread over the nets after the discount", 100, 140, {100, 200, 300},
       {{17, 23}, {33, 47}, {50, 70}}},
      {"nothing to spread", 0, 0, {}, {}},
      {"discount equal to the lines", 600, 0, {100, 200, 300}, {{100, 0}, {200, 0}, {300, 0}}},
      {"three-way tie", 2, 0, {1, 1, 1}, {{1, 0}, {1, 0}, {0, 0}}},
  };
  for (const Case& c : cases) {
    const std::optional<InvoiceQuote> quote = InvoiceCalculator::tryAllocate(c.discount, c.tax, c.lines);
    ASSERT_TRUE(quote.has_value()) << c.name;
    EXPECT_EQ(quote->lines, c.expected) << c.name;
    // These sums must hold for any accepted input, so they are worked out from the result and not
    // listed per case.
    int64_t subtotal = 0, discounts = 0, taxes = 0;
    for (int64_t l : c.lines) subtotal += l;
    for (const auto& l : quote->lines) {
      discounts += l.discount;
      taxes += l.tax;
    }
    EXPECT_EQ(discounts, c.discount) << c.name;
    EXPECT_EQ(taxes, c.tax) << c.name;
    EXPECT_EQ(quote->subtotal, subtotal) << c.name;
    EXPECT_EQ(quote->net, subtotal - c.discount) << c.name;
    EXPECT_EQ(quote->total, subtotal - c.discount + c.tax) << c.name;
  }
}

TEST(InvoiceCalculator, RefusesWhatCannotBeAllocated) {
  struct Case {
    const char* name;
    int64_t discount;
    int64_t tax;
    Lines lines;
  };
  // Tax needs at least one line with a net above zero to rest on. A discount may use up the lines
  // completely but not exceed them: 300 would pass over {100, 200}, 301 does not.
  const Case cases[] = {
      {"tax over zero nets", 0, 5, {0, 0}},
      {"tax left on no net after a full discount", 300, 5, {100, 200}},
      {"discount larger than the lines", 301, 0, {100, 200}},
      {"negative line", 0, 0, {100, -1}},
      {"negative discount", -1, 0, {100}},
      {"negative tax", 0, -1, {100}},
      {"tax without lines", 0, 1, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InvoiceCalculator::tryAllocate(c.discount, c.tax, c.lines), std::nullopt) << c.name;
    EXPECT_THROW((void)InvoiceCalculator::allocate(c.discount, c.tax, c.lines), std::invalid_argument) << c.name;
  }
  // Lines whose sum leaves 64 bits overflow instead of wrapping.
  const int64_t max = std::numeric_limits<int64_t>::max();
  // The overflow arrives as an exception, not as nullopt, so a caller of tryAllocate has to expect
  // both.
  try {
    (void)InvoiceCalculator::tryAllocate(0, 0, {max, 1});
    FAIL();
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.code(), "MONEY_ARITHMETIC_OVERFLOW");
  }
  // Large weights and amounts are exact in the wide intermediate.
  const std::optional<InvoiceQuote> big = InvoiceCalculator::tryAllocate(max / 2, 0, {max / 2, max / 2});
  ASSERT_TRUE(big.has_value());
  // max / 2 is odd, so two equal weights leave one piastre over; the sum shows that it is not
  // lost.
  EXPECT_EQ(big->lines[0].discount + big->lines[1].discount, max / 2);
}

TEST(InvoiceCalculator, QuoteAndHeaderIdentity) {
  // 14% of 750 is 105, which 500 and 250 share as 70 and 35.
  const InvoiceQuote q = InvoiceCalculator::quote({500, 250}, 1400);
  EXPECT_EQ(q.tax, 105);
  EXPECT_EQ(q.total, 855);
  EXPECT_EQ(q.lines, (std::vector<InvoiceLineAllocation>{{0, 70}, {0, 35}}));
  // headerIdentity takes the tax and total as given, with no rate, and accepts them only if they
  // agree with the lines: 750 + 105 is 855, so 854 is refused.
  EXPECT_EQ(InvoiceCalculator::headerIdentity({500, 250}, 105, 855), q);
  EXPECT_EQ(InvoiceCalculator::headerIdentity({500, 250}, 105, 854), std::nullopt);
  EXPECT_THROW((void)InvoiceCalculator::quote({-100}, 1400), std::invalid_argument);
  EXPECT_THROW((void)InvoiceCalculator::quote({100}, 10001), std::invalid_argument);
}

// Unlike tryAllocate, this split has no failure result. Weights that are negative, sum to zero or
// are missing give zero shares, and then the amount is not distributed.
TEST(InvoiceCalculator, SplitByWeightNeverFailsAndAddsUp) {
  EXPECT_EQ(InvoiceCalculator::splitByWeight(140, {300, 700}), (Lines{42, 98}));
  EXPECT_EQ(InvoiceCalculator::splitByWeight(1, {500, 500}), (Lines{1, 0}));
  EXPECT_EQ(InvoiceCalculator::splitByWeight(5, {0, 0}), (Lines{0, 0}));
  EXPECT_EQ(InvoiceCalculator::splitByWeight(5, {3, -1}), (Lines{0, 0}));
  EXPECT_EQ(InvoiceCalculator::splitByWeight(0, {3, 1}), (Lines{0, 0}));
  EXPECT_EQ(InvoiceCalculator::splitByWeight(5, {}), Lines{});
  // A negative amount spreads as its magnitude, so the shares still add up.
  EXPECT_EQ(InvoiceCalculator::splitByWeight(-140, {300, 700}), (Lines{-42, -98}));
}

// A cumulative share is allocation × units returned / units sold, rounded down and capped at the
// whole allocation. A refund is the share after the return minus the share before it: 3, 6 - 3 and
// 10 - 6 give 3, 3 and 4, which add up to 10.
TEST(InvoiceCalculator, UnitSharesAddUpToTheAllocationOverPartialReturns) {
  EXPECT_EQ(InvoiceCalculator::cumulativeShare(10, 3, 0), 0);
  EXPECT_EQ(InvoiceCalculator::cumulativeShare(10, 3, 1), 3);
  EXPECT_EQ(InvoiceCalculator::cumulativeShare(10, 3, 2), 6);
  EXPECT_EQ(InvoiceCalculator::cumulativeShare(10, 3, 3), 10);
  EXPECT_EQ(InvoiceCalculator::cumulativeShare(10, 3, 7), 10);
  EXPECT_EQ(InvoiceCalculator::refundShare(10, 0, 3, 1), 3);
  EXPECT_EQ(InvoiceCalculator::refundShare(10, 1, 3, 1), 3);
  EXPECT_EQ(InvoiceCalculator::refundShare(10, 2, 3, 1), 4);
  EXPECT_EQ(InvoiceCalculator::refundShare(10, 0, 3, 3), 10);
  const int64_t max = std::numeric_limits<int64_t>::max();
  // max leaves 1 when divided by 3, so max × 2 leaves 2 and rounds down to exactly this value.
  EXPECT_EQ(InvoiceCalculator::cumulativeShare(max, 3, 2), max / 3 * 2);  // (max * 2) / 3, exact
  EXPECT_THROW((void)InvoiceCalculator::cumulativeShare(10, 0, 1), std::invalid_argument);
  EXPECT_THROW((void)InvoiceCalculator::cumulativeShare(-1, 3, 1), std::invalid_argument);
}

}  // namespace
}  // namespace orvanta
