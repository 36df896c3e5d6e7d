/*
 * Checks how typed text becomes numbers, how a field filters what is typed, and how cash received
 * is classed against the amount due. ASCII digits and both Arabic sets are accepted, and unusable
 * text gives nullopt or an invalid status.
 */
#include "core/utils/cash_change.h"
#include "core/utils/digit_normalizer.h"
#include "core/utils/numeric_input.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

TEST(DigitInput, ReadsWholeAndRealNumbersOrGivesNone) {
  EXPECT_EQ(tryParseIntInput(u8(" ١٢ ")), 12);
  EXPECT_EQ(tryParseIntInput(u8("-۷")), -7);
  EXPECT_EQ(tryParseIntInput(u8("+5")), 5);
  // Text is read whole or not at all: 12a does not give 12, and a number too large for the result
  // is refused, not clamped.
  for (const char* bad : {"", "1.5", "1٫5", "12a", "1 2", "99999999999999999999"}) {
    EXPECT_EQ(tryParseIntInput(u8(bad)), std::nullopt) << bad;
  }
  EXPECT_EQ(tryParseDoubleInput(u8("١٢٫٥")), 12.5);
  EXPECT_EQ(tryParseDoubleInput(u8(".5")), 0.5);
  EXPECT_EQ(tryParseDoubleInput(u8("2.")), 2.0);
  EXPECT_EQ(tryParseDoubleInput(u8("-1e3")), -1000.0);
  // 1e999 is well formed but beyond a double, so it is refused just like a written inf.
  for (const char* bad : {"", "abc", "1,5", "inf", "nan", "1e999"}) {
    EXPECT_EQ(tryParseDoubleInput(u8(bad)), std::nullopt) << bad;
  }
  // Only the digits change here; the Arabic decimal separator stays.
  EXPECT_EQ(normalizeOptionalDigits(u8("  ٠١٢٫٣ ")), u8("012٫3"));
  EXPECT_EQ(normalizeOptionalDigits(u8("   ")), std::nullopt);
  EXPECT_EQ(normalizeOptionalDigits(std::nullopt), std::nullopt);
}

TEST(NumericInput, WholeNumberKeepsOnlyDigitsOfTheThreeSets) {
  const QValidator& validator = NumericInput::wholeNumber();
  EXPECT_EQ(&validator, &NumericInput::wholeNumber());
  QString typed = u8("1a٢-۳.4");
  int cursor = 4;  // after "1a٢-"
  // validate edits both arguments in place. Of the four characters before the cursor, a and - are
  // dropped, so the cursor moves from 4 to 2 and stays in front of ۳.
  EXPECT_EQ(validator.validate(typed, cursor), QValidator::Acceptable);
  EXPECT_EQ(typed, u8("1٢۳4"));
  EXPECT_EQ(cursor, 2);
}

TEST(CashChange, ComparesTheReceivedTextWithTheAmountDue) {
  const Money due = Money::fromPiastres(1000);
  struct Case {
    const char* text;
    CashReceivedStatus status;
    int64_t received;
  };
  // Blank text counts as exact payment, so received takes the amount due; invalid text carries 0.
  const Case cases[] = {
      {"", CashReceivedStatus::exact, 1000},         {"   ", CashReceivedStatus::exact, 1000},
      {"9.99", CashReceivedStatus::insufficient, 999}, {"10", CashReceivedStatus::exact, 1000},
      {"12.5", CashReceivedStatus::change, 1250},      {"١٢٫٥", CashReceivedStatus::change, 1250},
      {"-1", CashReceivedStatus::invalid, 0},          {"x", CashReceivedStatus::invalid, 0},
      // The cash handed over is stored with a split's cash part: past the entry limit it is no amount.
      {"1000000000", CashReceivedStatus::change, 100000000000}, {"1000000000.01", CashReceivedStatus::invalid, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CashChange::of(due, u8(c.text)), (CashChange{c.status, due, Money::fromPiastres(c.received)})) << c.text;
  }
  EXPECT_EQ(CashChange::of(due, u8("12.5")).changeDue(), Money::fromPiastres(250));
}

}  // namespace
}  // namespace orvanta
