/*
 * Checks money kept as a signed 64-bit count of piastres, a hundred to the unit used in texts and
 * by fromEgp. Text that cannot be read gives a failed Result, while arithmetic that leaves the
 * range throws a ValidationException with a code and does not wrap. Parsing, conversion from a
 * real number and division all round halves away from zero. Many cases sit at the very ends of the
 * range, where a careless intermediate step would overflow.
 */
#include "core/error/exceptions.h"
#include "core/utils/money.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

namespace orvanta {
namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Its magnitude is one more than kMax, so it has no positive counterpart; negation, abs and
// division by -1 all have to refuse it.
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// Runs `body` and gives the code of the ValidationException it throws ("" when it does not).
template <class Body>
QString validationCode(Body&& body) {
  // Other exception types are not caught, so they fail the calling test and are not mistaken for a
  // result.
  try {
    body();
  } catch (const ValidationException& e) {
    return e.code();
  }
  return {};
}

TEST(MoneyParse, ReadsEveryDigitSetAndRoundsHalfAwayFromZeroOnTheThirdDecimal) {
  struct Case {
    const char* text;
    int64_t piastres;
  };
  // The third decimal alone decides: 1.0049 gives 100, with no rounding in steps through 1.005.
  // The sign does not affect the size, so 12.345 and -12.345 give 1235 and -1235. 1.005 must give
  // 101, although the nearest double lies just below it and would round to 100.
  const Case cases[] = {
      {"12.345", 1235},
      {"12.344", 1234},
      {"-0.005", -1},
      {"+3.1", 310},
      {" 7 ", 700},
      {"١٢٫٥", 1250},
      {"۱۲", 1200},
      {"1.0049", 100},
      {"1.005", 101},
      {"0.995", 100},
      {"-12.345", -1235},
      {"007.10", 710},
      {"0", 0},
      {"-0", 0},
      {"٠٫٠٥", 5},
      {"92233720368547758.07", kMax},
      {"-92233720368547758.08", kMin},
  };
  for (const Case& c : cases) {
    const Result<Money> parsed = Money::parse(QString::fromUtf8(c.text));
    ASSERT_TRUE(parsed.isOk()) << c.text;
    EXPECT_EQ(parsed.value(), Money::fromPiastres(c.piastres)) << c.text;
  }
}

TEST(MoneyParse, RefusesAnythingButSignDigitsAndOnePointAndValuesOutOfRange) {
  // A point needs digits on both sides, and grouping marks, exponents and inner blanks are
  // refused. The range applies after rounding: 92233720368547758.07 fits, but a further 5 in the
  // third decimal lifts it one piastre too far.
  const char* const refused[] = {
      ".5", "5.", "1,000", "1 000", "abc", "", "   ", "1.2.3", "+-1", "1e3", "١٬٠٠٠", "12 .5",
      "92233720368547758.08",   // one piastre past the largest value
      "-92233720368547758.09",  // one piastre past the smallest
      "92233720368547758.075",  // rounds up past the range
      "99999999999999999999999999999",
  };
  for (const char* text : refused) {
    const QString given = QString::fromUtf8(text);
    const Result<Money> parsed = Money::parse(given);
    ASSERT_TRUE(parsed.isFailure()) << text;
    EXPECT_EQ(parsed.failure().message(), "Invalid money amount") << text;
    EXPECT_EQ(parsed.failure().code(), "MONEY_FORMAT_INVALID") << text;
    // The source is the text as given, before trimming and folding.
    EXPECT_EQ(parsed.failure().details().value(QStringLiteral("source")).toString(), given) << text;
  }
  // Digits of other scripts are not folded, so they do not read.
  EXPECT_TRUE(Money::parse(QString::fromUtf8("१२")).isFailure());
  EXPECT_TRUE(Money::parse(QString::fromUtf8("１２")).isFailure());
}

TEST(MoneyFormat, WritesPlainAsciiWithTwoDecimals) {
  struct Case {
    int64_t piastres;
    const char* text;
  };
  // The sign is written even when the whole part is zero, as in -0.05, and kMin has to be written
  // although its magnitude does not fit in 64 bits.
  const Case cases[] = {{-5, "-0.05"}, {123456789, "1234567.89"}, {0, "0.00"}, {100, "1.00"},
                        {-100000, "-1000.00"}, {kMax, "92233720368547758.07"}, {kMin, "-92233720368547758.08"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Money::fromPiastres(c.piastres).format(), c.text) << c.piastres;
    EXPECT_EQ(Money::fromPiastres(c.piastres).toString(), c.text);
    // What format writes, parse reads back.
    EXPECT_EQ(Money::parse(Money::fromPiastres(c.piastres).format()).value().piastres(), c.piastres);
  }
}

TEST(MoneyFormat, PrintsForTestsWithBothForms) {
  EXPECT_EQ(::testing::PrintToString(Money::fromPiastres(-5)), "Money(-5 piastres, -0.05)");
}

TEST(MoneyFromEgp, RoundsTheRealProductHalfAwayFromZero) {
  // 0.125 is exact in binary and its product with 100 is exactly 12.5, so this tests a true half
  // and not a representation error.
  EXPECT_EQ(Money::fromEgp(0.125).piastres(), 13);
  EXPECT_EQ(Money::fromEgp(-0.125).piastres(), -13);
  EXPECT_EQ(Money::fromEgp(12.5).piastres(), 1250);
  EXPECT_EQ(Money::fromEgp(0.0).piastres(), 0);
  EXPECT_EQ(Money::fromEgp(7).piastres(), 700);
  EXPECT_EQ(Money::fromEgp(int64_t{-3}).piastres(), -300);
  // 1e17 is a valid double, but as piastres it is 1e19, past the limit of about 9.22e18.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e17, -1e17}) {
    EXPECT_EQ(validationCode([&] { (void)Money::fromEgp(bad); }), "MONEY_ARITHMETIC_OVERFLOW") << bad;
  }
  EXPECT_EQ(validationCode([] { (void)Money::fromEgp(kMax); }), "MONEY_ARITHMETIC_OVERFLOW");
}

TEST(MoneyArithmetic, ReachesBothEndsOfTheRangeAndFailsOnePastThem) {
  EXPECT_EQ(checkedAddSignedInt64(kMax - 1, 1, "x"), kMax);
  EXPECT_EQ(checkedAddSignedInt64(kMin + 1, -1, "x"), kMin);
  EXPECT_EQ(checkedSubtractSignedInt64(kMin + 1, 1, "x"), kMin);
  EXPECT_EQ(checkedMultiplySignedInt64(kMin / 2, 2, "x"), kMin);
  EXPECT_EQ(checkedSignedInt64(static_cast<__int128>(kMax), "x"), kMax);

  // The last argument names the calculation and ends up in the message, so the text tells which
  // sum failed.
  try {
    (void)checkedAddSignedInt64(kMax, 1, QStringLiteral("sale total"));
    FAIL() << "no overflow";
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.code(), "MONEY_ARITHMETIC_OVERFLOW");
    EXPECT_EQ(e.message(), QStringLiteral("تجاوز حساب القيمة المالية حدود الأعداد الصحيحة (64-bit): sale total"));
  }
  const Money max = Money::fromPiastres(kMax);
  const Money min = Money::fromPiastres(kMin);
  // Apart from the doublings of the largest value, each case lands exactly one past an end of the
  // range. kMin × -1, -min and both abs calls need 2^63, one more than kMax.
  const std::function<void()> overflowing[] = {
      [] { (void)checkedSubtractSignedInt64(kMin, 1, "x"); },
      [] { (void)checkedMultiplySignedInt64(kMax, 2, "x"); },
      [] { (void)checkedMultiplySignedInt64(kMin, -1, "x"); },
      [] { (void)checkedSignedInt64(static_cast<__int128>(kMax) + 1, "x"); },
      [] { (void)checkedAbsSignedInt64(kMin, "x"); },
      [&] { (void)(max + Money::fromPiastres(1)); },
      [&] { (void)(min - Money::fromPiastres(1)); },
      [&] { (void)(max * 2); },
      [&] { (void)(-min); },
      [&] { (void)min.abs(); },
      [&] {
        // The compound form has to be checked like +; it works on a copy because max is const.
        Money m = max;
        m += Money::fromPiastres(1);
      },
  };
  for (size_t i = 0; i < std::size(overflowing); ++i) {
    EXPECT_EQ(validationCode(overflowing[i]), "MONEY_ARITHMETIC_OVERFLOW") << "case " << i;
  }
  EXPECT_EQ(Money::fromPiastres(250) + Money::fromPiastres(-100), Money::fromPiastres(150));
  EXPECT_EQ(3 * Money::fromPiastres(-7), Money::fromPiastres(-21));
  EXPECT_EQ(Money::fromPiastres(-7).abs(), Money::fromPiastres(7));
  EXPECT_LT(Money::fromPiastres(-1), Money::zero());
}

TEST(MoneyArithmetic, CostMultiplyRefusesNegativeInputsBeforeMultiplying) {
  EXPECT_EQ(checkedCostMultiply(3, 1250), 3750);
  EXPECT_EQ(checkedCostMultiply(0, 1250), 0);
  // -1 × kMax fits in 64 bits, so an overflow check alone would let a negative cost through; the
  // sign has to be tested first.
  try {
    (void)checkedCostMultiply(-1, kMax);
    FAIL();
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.code(), "NEGATIVE_COST_INPUT");
    EXPECT_EQ(e.message(), QStringLiteral("الكمية وتكلفة الوحدة يجب أن تكونا غير سالبتين"));
  }
  EXPECT_EQ(validationCode([] { (void)checkedCostMultiply(2, -1); }), "NEGATIVE_COST_INPUT");
  try {
    (void)checkedCostMultiply(kMax, 2);
    FAIL();
  } catch (const ValidationException& e) {
    EXPECT_EQ(e.code(), "MONEY_ARITHMETIC_OVERFLOW");
    // The message ends with both operands, which here identify the failed product.
    EXPECT_TRUE(e.message().endsWith(QStringLiteral(": 9223372036854775807 * 2"))) << e.message().toStdString();
  }
}

TEST(MoneyArithmetic, DivideHalfUpRoundsTheExactQuotientAwayFromZero) {
  struct Case {
    int64_t piastres;
    int64_t divisor;
    int64_t expected;
  };
  // 10 / 4 is 2.5 and gives 3, 9 / 4 is 2.25 and gives 2, and a negative sign on either side only
  // flips the result. kMax is odd, so kMax / 2 ends in a half and rounds up to kMax / 2 + 1.
  const Case cases[] = {{10, 4, 3},   {-10, 4, -3}, {10, -4, -3}, {9, 4, 2},   {-9, 4, -2},
                        {7, 2, 4},    {1, 3, 0},    {2, 3, 1},    {kMax, 1, kMax}, {kMin, 1, kMin},
                        {kMax, kMax, 1}, {kMax, 2, kMax / 2 + 1}};
  for (const Case& c : cases) {
    EXPECT_EQ(divideMoneyHalfUp(Money::fromPiastres(c.piastres), c.divisor).piastres(), c.expected)
        << c.piastres << " / " << c.divisor;
  }
  // A zero divisor is a wrong argument, whereas kMin / -1 is a proper division whose result, 2^63,
  // does not fit; the two raise different exception types.
  EXPECT_THROW((void)divideMoneyHalfUp(Money::fromPiastres(5), 0), std::invalid_argument);
  EXPECT_EQ(validationCode([] { (void)divideMoneyHalfUp(Money::fromPiastres(kMin), -1); }),
            "MONEY_ARITHMETIC_OVERFLOW");
}

}  // namespace
}  // namespace orvanta
