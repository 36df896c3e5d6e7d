/*
 * Checks that normalizeDigits turns both Arabic digit sets into ASCII and treats separators as its
 * options say, leaving other text alone.
 */
#include "core/utils/digits.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(NormalizeDigits, ArabicDigitsBecomeAsciiAndSeparatorsFollowTheOptions) {
  struct Case {
    const char* input;
    DigitNormalization options;
    const char* expected;
  };
  // By default ٫ becomes a point and ٬ stays; groupingAsComma turns both ٬ and ، into ASCII
  // commas.
  const Case cases[] = {
      {"٠١٢٣٤٥٦٧٨٩", {}, "0123456789"},
      {"۰۱۲۳۴۵۶۷۸۹", {}, "0123456789"},
      {"١٢٫٥٠", {}, "12.50"},
      {"١٢٫٥٠", {.separators = false}, "12٫50"},
      {"١٬٢٣٤٫٥", {}, "1٬234.5"},
      {"١٬٢٣٤٫٥", {.groupingAsComma = true}, "1,234.5"},
      {"٣، ٤", {.groupingAsComma = true}, "3, 4"},
      {"abc مرحبا 12", {}, "abc مرحبا 12"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(normalizeDigits(QString::fromUtf8(c.input), c.options), QString::fromUtf8(c.expected)) << c.input;
  }
}

}  // namespace
}  // namespace orvanta
