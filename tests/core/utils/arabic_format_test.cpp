/*
 * Checks the text helpers for right-to-left screens, which write money, numbers, dates and
 * durations in Arabic-Indic digits, choose the noun form for a count and prepare mixed text for
 * drawing. Money starts as a whole number of piastres, gets grouping and two decimals, and may
 * gain the currency after it; isCurrencyAmount() recognises that form again. drawnText() and
 * isolateSignedNumbers() work on finished text and put direction characters around signed figures.
 * Most tests are tables of an input and its expected text.
 */
#include "core/utils/arabic_format.h"
#include "core/utils/arabic_plural.h"
#include "core/utils/bidi_numbers.h"

#include "support/time_zone.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

using namespace std::chrono_literals;

TEST(ArabicFormat, MoneyGroupsThousandsWithArabicSeparatorsAndDigits) {
  struct Case {
    int64_t piastres;
    const char* text;
  };
  // The last two digits of the piastres are the fraction: 123456789 splits into 1234567 and 89.
  // With -5 the whole part is zero, yet the minus must stay. The int64_t minimum has no positive
  // counterpart in its type, so plain negation cannot give its magnitude.
  const Case cases[] = {
      {123456789, "١٬٢٣٤٬٥٦٧٫٨٩"}, {-5, "-٠٫٠٥"},          {100000, "١٬٠٠٠٫٠٠"},   {0, "٠٫٠٠"},
      {99999, "٩٩٩٫٩٩"},          {-100000000, "-١٬٠٠٠٬٠٠٠٫٠٠"},
      {std::numeric_limits<int64_t>::min(), "-٩٢٬٢٣٣٬٧٢٠٬٣٦٨٬٥٤٧٬٧٥٨٫٠٨"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatMoney(Money::fromPiastres(c.piastres)), QString::fromUtf8(c.text));
  EXPECT_EQ(formatMoneyWithCurrency(Money::fromPiastres(1250)), QString::fromUtf8("١٢٫٥٠ ج.م"));
}

// Every screen writes an amount through one formatter: Arabic-Indic digits, "٬" between thousands,
// the minus before the digits and " ج.م" after them.
TEST(ArabicFormat, TheMoneyTextOfEveryScreenComesFromOneFormatter) {
  struct Case {
    int64_t piastres;
    const char* text;
  };
  const Case cases[] = {
      {0, "٠٫٠٠ ج.م"},
      {-1000, "-١٠٫٠٠ ج.م"},
      {-106945, "-١٬٠٦٩٫٤٥ ج.م"},
      {114200, "١٬١٤٢٫٠٠ ج.م"},
      {50, "٠٫٥٠ ج.م"},
      {100000000000, "١٬٠٠٠٬٠٠٠٬٠٠٠٫٠٠ ج.م"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatPiastresWithCurrency(c.piastres), QString::fromUtf8(c.text)) << c.piastres;
    // The recogniser has to accept what the formatter writes, negative and grouped amounts
    // included.
    EXPECT_TRUE(isCurrencyAmount(formatPiastresWithCurrency(c.piastres))) << c.piastres;
  }
}

// A signed amount (a movement in or out, a deduction) reads its sign, one space and its magnitude,
// whatever the sign of the figure it is given.
TEST(ArabicFormat, ASignedAmountReadsItsSignASpaceAndItsMagnitude) {
  EXPECT_EQ(formatSignedPiastresWithCurrency(QLatin1Char('+'), 9000), QString::fromUtf8("+ ٩٠٫٠٠ ج.م"));
  EXPECT_EQ(formatSignedPiastresWithCurrency(QLatin1Char('-'), 750), QString::fromUtf8("- ٧٫٥٠ ج.م"));
  EXPECT_EQ(formatSignedPiastresWithCurrency(QLatin1Char('-'), -750), QString::fromUtf8("- ٧٫٥٠ ج.م"));
  // The magnitude of the minimum does not fit in int64_t, so this value comes out in the ordinary
  // form, its minus directly before the digits without a space.
  EXPECT_EQ(formatSignedPiastresWithCurrency(QLatin1Char('-'), std::numeric_limits<int64_t>::min()),
            formatPiastresWithCurrency(std::numeric_limits<int64_t>::min()));
}

// What the kit draws as an amount (right to left, its signed figure isolated) whatever direction
// the caller gave, and what it leaves as it is.
TEST(IsCurrencyAmount, TellsAnAmountWithItsCurrencyFromOtherTexts) {
  struct Case {
    const char* text;
    bool amount;
  };
  // The text has to begin with the figure or with a minus joined to it, be it the ASCII hyphen or
  // the longer minus sign. A slash and a unit may follow the currency, but a letter joined to the
  // currency, a word in front or a space after the minus makes it ordinary text.
  const Case cases[] = {
      {"-١٢٫٥٠ ج.م", true},        {"١٢٫٠٠ ج.م/ساعة", true}, {"−٣٫٠٠ ج.م", true},
      {"12.50 ج.م", true},         {"١٢٫٥٠", false},          {"تدفق -١٢٫٥٠ ج.م", false},
      {"- ١٢٫٥٠ ج.م", false},      {"ج.م", false},            {"١٢ ج.مx", false},
      {"/home/تقارير/a.pdf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isCurrencyAmount(QString::fromUtf8(c.text)), c.amount) << c.text;
}

// The middle dot between two facts reads as an Arabic-Indic zero beside a figure ("٢ · ١" as
// "٢٠١"); it is drawn as a dash, and the text itself keeps it.
TEST(DrawnText, TheSeparatingDotIsDrawnAsADashAndSignedNumbersAreIsolated) {
  const QString text = QStringLiteral("٢ منتج · ١ منخفض");
  EXPECT_EQ(drawnText(text, false), QStringLiteral("٢ منتج — ١ منخفض"));
  // The sign and its digit go between U+2066, which opens a left-to-right isolate, and U+2069,
  // which closes it, so the Arabic around them cannot move the minus to the other side of the
  // number.
  EXPECT_EQ(drawnText(QStringLiteral("الرصيد · -٥"), true),
            QStringLiteral("الرصيد — ") + QChar(0x2066) + QStringLiteral("-٥") + QChar(0x2069));
  EXPECT_EQ(text, QStringLiteral("٢ منتج · ١ منخفض"));
}

TEST(CountedNoun, ThreeToTenTakeThePluralAndOtherCountsTheSingular) {
  const QString one = QStringLiteral("منتج");
  const QString many = QStringLiteral("منتجات");
  // Past a hundred the last two digits decide: 103 takes the plural as 3 does, and 111 the
  // singular as 11 does.
  const std::pair<int64_t, QString> cases[] = {{0, one}, {1, one}, {2, one}, {3, many}, {10, many}, {11, one}, {103, many}, {111, one}};
  for (const auto& [count, noun] : cases) EXPECT_EQ(countedNoun(count, one, many), noun) << count;
}

TEST(ArabicFormat, NumbersShowAMinusOnlyWhenAShownDigitIsNotZero) {
  struct Case {
    double value;
    int fractionDigits;
    const char* text;
  };
  // The sign is settled after rounding. At two digits -0.004 rounds to 0.00 and loses its minus,
  // while -0.006 rounds to -0.01 and keeps it.
  const Case cases[] = {
      {-0.004, 2, "٠٫٠٠"},   {-0.006, 2, "-٠٫٠١"}, {1234567.0, 0, "١٬٢٣٤٬٥٦٧"},
      {1234.5, 1, "١٬٢٣٤٫٥"}, {-42, 0, "-٤٢"},      {0, 0, "٠"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(formatNumber(c.value, c.fractionDigits), QString::fromUtf8(c.text)) << c.value;
  }
  // The value is already a percentage and is not multiplied by 100.
  EXPECT_EQ(formatPercent(12.5, 1), QString::fromUtf8("١٢٫٥٪"));
  EXPECT_EQ(formatPercent(14), QString::fromUtf8("١٤٪"));
}

TEST(ArabicFormat, DatesAndTimesUseTheValuesOwnCalendarFields) {
  // Fixes the local zone, so the local values below do not depend on the machine's setting.
  testing::ScopedTimeZone cairo("Africa/Cairo");
  struct Case {
    DateTime value;
    bool twelveHour;
    const char* time;
  };
  // On the twelve-hour clock hours 0 and 12 both read 12, and only the marker tells them apart: ص
  // before noon, م from noon on. 13:05 becomes 01:05, still with two hour digits.
  const Case cases[] = {
      {DateTime::local(2024, 3, 1, 0, 7), true, "١٢:٠٧ ص"},
      {DateTime::local(2024, 3, 1, 12, 30), true, "١٢:٣٠ م"},
      {DateTime::local(2024, 3, 1, 13, 5), true, "٠١:٠٥ م"},
      {DateTime::local(2024, 3, 1, 11, 59), true, "١١:٥٩ ص"},
      {DateTime::local(2024, 3, 1, 9, 5), false, "٠٩:٠٥"},
      {DateTime::local(2024, 3, 1, 13, 5), false, "١٣:٠٥"},
  };
  for (const Case& c : cases) EXPECT_EQ(formatTime(c.value, c.twelveHour), QString::fromUtf8(c.time));

  const DateTime value = DateTime::local(2024, 3, 7, 9, 5);
  EXPECT_EQ(formatDate(value), QString::fromUtf8("٢٠٢٤/٠٣/٠٧"));
  // A left-to-right mark, U+200E, stands on each side of the space, so that the date and the time
  // keep their order within right-to-left text.
  EXPECT_EQ(formatDateTime(value), QString::fromUtf8("٢٠٢٤/٠٣/٠٧\u200E \u200E٠٩:٠٥"));
  EXPECT_EQ(formatDateTime(value, true), QString::fromUtf8("٢٠٢٤/٠٣/٠٧ ٠٩:٠٥ ص"));
  // A UTC value is shown in its own fields, not converted.
  EXPECT_EQ(formatTime(DateTime::utc(2024, 3, 7, 22, 0)), QString::fromUtf8("٢٢:٠٠"));

  const char* const months[] = {"يناير", "فبراير", "مارس",  "أبريل",  "مايو",   "يونيو",
                                "يوليو", "أغسطس", "سبتمبر", "أكتوبر", "نوفمبر", "ديسمبر"};
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(formatMonthYear(DateTime::local(2025, m, 15)), QString::fromUtf8(months[m - 1]) + QString::fromUtf8(" ٢٠٢٥"));
  }
}

TEST(ArabicFormat, DurationsHaveUnboundedHoursAndASignInFront) {
  EXPECT_EQ(formatDuration(27h + 5min + 9s), QString::fromUtf8("٢٧:٠٥:٠٩"));
  EXPECT_EQ(formatDuration(-5s), QString::fromUtf8("-٠٠:٠٠:٠٥"));
  EXPECT_EQ(formatDuration(0s), QString::fromUtf8("٠٠:٠٠:٠٠"));
  // A part of a second is dropped, not rounded up: 999 ms adds nothing to 125:00:00.
  EXPECT_EQ(formatDuration(125h + 999ms), QString::fromUtf8("١٢٥:٠٠:٠٠"));
}

TEST(ArabicFormat, ToArabicDigitsKeepsEverythingButAsciiDigits) {
  // The point stays an ASCII point here, whereas formatNumber() writes the Arabic decimal
  // separator.
  EXPECT_EQ(toArabicDigits(QStringLiteral("a-1:2/3.9")), QString::fromUtf8("a-١:٢/٣.٩"));
}

// Only a sign (minus or plus) that signs a number is isolated with it, and a percentage with its
// percent sign; everything else reads as before.
TEST(IsolateSignedNumbers, IsolatesEachSignedNumberAndNothingElse) {
  const QString lri(QChar(0x2066));
  const QString pdi(QChar(0x2069));
  struct Case {
    const char* what;
    QString text;
    QString drawn;
  };
  // A sign counts only when a digit follows it directly and no letter or digit is joined before
  // it, so 2024-05-01, 1+2 and a spaced range stay as they are. The currency and a trailing point
  // remain outside the isolate. A percentage is isolated even without a sign, unless letters run
  // into it as in PS5٪. A number that is already isolated gets no second pair, so the function can
  // meet its own output.
  const std::vector<Case> cases = {
      {"a history amount", "-18.64 ج.م", lri + "-18.64" + pdi + " ج.م"},
      {"Arabic-Indic with grouping", "المقبوض: −١٬٢٣٤٫٥٠ ج.م", "المقبوض: " + lri + "−١٬٢٣٤٫٥٠" + pdi + " ج.م"},
      {"two amounts", "-1 و -2.50", lri + "-1" + pdi + " و " + lri + "-2.50" + pdi},
      {"a trailing point is no decimal", "-5.", lri + "-5" + pdi + "."},
      {"a date", "2024-05-01", "2024-05-01"},
      {"a range", "١ - ٢", "١ - ٢"},
      {"a word joined by a hyphen", "شحن-سريع", "شحن-سريع"},
      {"already isolated", lri + "-3" + pdi, lri + "-3" + pdi},
      {"no number", "-", "-"},
      {"a positive amount", "15.00 ج.م", "15.00 ج.م"},
      {"points earned", "تعديل يدوي · +5 نقطة", "تعديل يدوي · " + lri + "+5" + pdi + " نقطة"},
      {"a sum", "1+2", "1+2"},
      {"a negative margin", "-١٢٫١٧٪", lri + "-١٢٫١٧٪" + pdi},
      {"a margin", "هامش ٤٨٫٣٧٪", "هامش " + lri + "٤٨٫٣٧٪" + pdi},
      {"a discount badge", "عضو −١٠٪", "عضو " + lri + "−١٠٪" + pdi},
      {"a percent inside a name", "PS5٪", "PS5٪"},
  };
  for (const Case& c : cases) EXPECT_EQ(isolateSignedNumbers(c.text), c.drawn) << c.what;
}

}  // namespace
}  // namespace orvanta
