/*
 * Drives SplitTenderController, which divides one bill over two or three payment rows, through its
 * public calls and checks the results. The table-driven part loads row texts into a new
 * controller, evaluates them against a total and compares the whole SplitTenderDraft: accepted
 * parts, remaining amount and message. The separate tests cover row limits, the single cash row,
 * filling the remainder, cash change and the completeness rule. Amounts are typed as text but
 * compared as integers in hundredths, so "6" becomes 600.
 */
#include "core/widgets/split_tender_controller.h"

#include "core/utils/money_entry_limit.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace orvanta {
namespace {

// Compared verbatim with the draft's message, so these three texts must match the controller's
// wording exactly.
const QString kInvalid = QStringLiteral("مبلغ غير صالح في أحد الأجزاء");
const QString kZero = QStringLiteral("أدخل مبلغاً أكبر من صفر لكل جزء");
const QString kShort = QStringLiteral("المبلغ المستلم أقل من الجزء النقدي");

// Raw text as a cashier would type it; an empty `received` means that no cash received was
// entered.
struct Row {
  QString method;
  QString amount;
  QString received;
};

struct Scenario {
  const char* name;
  std::vector<Row> rows;
  int64_t total;
  // Parts, then remaining, then message. A refused amount adds no part and leaves the remainder
  // untouched: 3 and -5 against 1000 give one part of 300 and 700 remaining.
  SplitTenderDraft expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Scenario. Failures then show the scenario's name instead of a raw byte dump.
void PrintTo(const Scenario& s, std::ostream* os) { *os << s.name; }

// Builds a controller holding exactly `rows` (two or three).
void load(SplitTenderController& controller, const std::vector<Row>& rows) {
  if (rows.size() == 3) controller.addRow();
  // Non-cash methods go first because a new controller has cash in row 0 and refuses a second cash
  // row. For card then cash, row 0 must become card before row 1 can take cash.
  for (size_t i = 0; i < rows.size(); ++i) {
    const int index = static_cast<int>(i);
    if (rows[i].method != QLatin1String("cash")) controller.setMethod(index, rows[i].method);
  }
  // The method is set before the texts, since switching a row away from cash clears its received
  // text.
  for (size_t i = 0; i < rows.size(); ++i) {
    const int index = static_cast<int>(i);
    if (rows[i].method == QLatin1String("cash")) controller.setMethod(index, rows[i].method);
    controller.setAmountText(index, rows[i].amount);
    controller.setReceivedText(index, rows[i].received);
  }
}

class SplitTenderScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(SplitTenderScenario, EvaluatesPartsRemainingAndFirstProblem) {
  SplitTenderController controller;
  load(controller, GetParam().rows);
  EXPECT_EQ(controller.evaluate(GetParam().total), GetParam().expected);
}

// The order of rows decides the message: "abc" before "0" reports kInvalid, and the reverse
// reports kZero. Bad received cash still keeps its part, at 600 with no received value. The large
// card amount is 9223372036854775800 in hundredths, which still fits int64_t, so the entry limit
// has to refuse it, not an overflow.
INSTANTIATE_TEST_SUITE_P(
    Rows, SplitTenderScenario,
    ::testing::Values(
        Scenario{"new controller", {{"cash", "", ""}, {"card", "", ""}}, 1000, {{}, 1000, kZero}},
        Scenario{"cash and card cover the bill", {{"cash", "6", ""}, {"card", "4", ""}}, 1000,
                 {{{"cash", 600, std::nullopt}, {"card", 400, std::nullopt}}, 0, std::nullopt}},
        Scenario{"cash received recorded", {{"cash", "6", "10"}, {"card", "4", ""}}, 1000,
                 {{{"cash", 600, 1000}, {"card", 400, std::nullopt}}, 0, std::nullopt}},
        Scenario{"arabic digits", {{"cash", "٦٫٥", ""}, {"card", "3.5", ""}}, 1000,
                 {{{"cash", 650, std::nullopt}, {"card", 350, std::nullopt}}, 0, std::nullopt}},
        Scenario{"short cash keeps the part", {{"cash", "6", "5"}, {"card", "4", ""}}, 1000,
                 {{{"cash", 600, std::nullopt}, {"card", 400, std::nullopt}}, 0, kShort}},
        Scenario{"unreadable received", {{"cash", "6", "x"}, {"card", "4", ""}}, 1000,
                 {{{"cash", 600, std::nullopt}, {"card", 400, std::nullopt}}, 0, kShort}},
        Scenario{"unreadable first wins", {{"card", "abc", ""}, {"cash", "0", ""}}, 1000, {{}, 1000, kInvalid}},
        Scenario{"zero first wins", {{"cash", "0", ""}, {"card", "abc", ""}}, 1000, {{}, 1000, kZero}},
        Scenario{"negative is ignored in the sum", {{"cash", "3", ""}, {"card", "-5", ""}}, 1000,
                 {{{"cash", 300, std::nullopt}}, 700, kInvalid}},
        Scenario{"parts exceed the total", {{"cash", "7", ""}, {"card", "5", ""}}, 1000,
                 {{{"cash", 700, std::nullopt}, {"card", 500, std::nullopt}}, -200, std::nullopt}},
        Scenario{"three rows", {{"cash", "2", ""}, {"card", "3", ""}, {"eWallet", "5", ""}}, 1000,
                 {{{"cash", 200, std::nullopt}, {"card", 300, std::nullopt}, {"eWallet", 500, std::nullopt}}, 0,
                  std::nullopt}},
        Scenario{"amounts past the entry limit are refused",
                 {{"card", "92233720368547758", ""}, {"eWallet", "1000000000.01", ""}}, 1000,
                 {{}, 1000, moneyEntryLimitMessage()}},
        Scenario{"cash received past the entry limit is refused", {{"cash", "6", "1000000000.01"}, {"card", "4", ""}},
                 1000, {{{"cash", 600, std::nullopt}, {"card", 400, std::nullopt}}, 0, moneyEntryLimitMessage()}}),
    [](const auto& info) {
      std::string name = info.param.name;
      // GoogleTest accepts only letters, digits and underscores here, and names must be unique, so
      // "three rows" becomes "three_rows". Two scenarios differing only in punctuation would
      // collide.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(SplitTenderController, CompleteOnlyWithoutMessageAtZeroWithTwoParts) {
  // Drafts are built by hand, and each false case breaks one condition: one part, a remainder of
  // 1, then a message. The extra parentheses keep the macro from splitting the braces at their
  // commas.
  EXPECT_TRUE((SplitTenderDraft{{{"cash", 1, {}}, {"card", 1, {}}}, 0, {}}.isComplete()));
  EXPECT_FALSE((SplitTenderDraft{{{"cash", 2, {}}}, 0, {}}.isComplete()));
  EXPECT_FALSE((SplitTenderDraft{{{"cash", 1, {}}, {"card", 1, {}}}, 1, {}}.isComplete()));
  EXPECT_FALSE((SplitTenderDraft{{{"cash", 1, {}}, {"card", 1, {}}}, 0, kShort}.isComplete()));
}

TEST(SplitTenderController, RowsStayBetweenTwoAndThree) {
  SplitTenderController controller;
  QSignalSpy changed(&controller, &SplitTenderController::changed);
  controller.removeRow(0);
  EXPECT_EQ(controller.rowCount(), 2);
  EXPECT_EQ(changed.count(), 0);
  controller.addRow();
  ASSERT_EQ(controller.rowCount(), 3);
  EXPECT_EQ(controller.rows()[2].method, QStringLiteral("eWallet"));
  controller.addRow();
  EXPECT_EQ(controller.rowCount(), 3);
  // Three calls have been made since the spy was attached, but only the add from two to three rows
  // changed anything; refused calls emit no signal.
  EXPECT_EQ(changed.count(), 1);
  controller.removeRow(0);
  EXPECT_EQ(controller.rows()[0].method, QStringLiteral("card"));
  controller.addRow();  // cash is free again and card, eWallet are taken
  EXPECT_EQ(controller.rows()[2].method, QStringLiteral("cash"));
}

TEST(SplitTenderController, OnlyOneRowMayBeCash) {
  SplitTenderController controller;
  QSignalSpy changed(&controller, &SplitTenderController::changed);
  EXPECT_FALSE(controller.canBeCash(1));
  controller.setMethod(1, QStringLiteral("cash"));
  EXPECT_EQ(controller.rows()[1].method, QStringLiteral("card"));
  EXPECT_EQ(changed.count(), 0);
  // Gives row 0 a received text so that the clearing on leaving cash can be seen.
  controller.setReceivedText(0, QStringLiteral("50"));
  controller.setMethod(0, QStringLiteral("card"));  // two card rows are allowed
  EXPECT_EQ(controller.rows()[0].method, QStringLiteral("card"));
  EXPECT_TRUE(controller.rows()[0].receivedText.isEmpty());
  EXPECT_TRUE(controller.canBeCash(1));
}

TEST(SplitTenderController, FillRemainingWritesTheRestOrEmpties) {
  struct Case {
    QString cash;
    QString expected;
  };
  // With a total of 1000, 12 leaves -200 and 10 leaves 0, and both empty the row. Unreadable text
  // counts as nothing, giving 10.00, while -2 is subtracted with its sign: 1000 + 200 = 1200, or
  // 12.00.
  for (const Case& c : {Case{"6", "4.00"}, Case{"12", ""}, Case{"10", ""}, Case{"abc", "10.00"}, Case{"-2", "12.00"}}) {
    SplitTenderController controller;
    controller.setAmountText(0, c.cash);
    // The old 99 must be overwritten and must not count towards the sum, or the 6 case could not
    // yield 4.00.
    controller.setAmountText(1, QStringLiteral("99"));
    controller.fillRemaining(1, 1000);
    EXPECT_EQ(controller.rows()[1].amountText, c.expected) << c.cash.toStdString();
  }
}

TEST(SplitTenderController, CashChangeOnlyForAPositiveCashRow) {
  SplitTenderController controller;
  EXPECT_EQ(controller.cashChangeOf(0), std::nullopt);  // empty amount
  controller.setAmountText(0, QStringLiteral("6"));
  controller.setReceivedText(0, QStringLiteral("10"));
  const auto change = controller.cashChangeOf(0);
  // Stops the test here if there is no value, because the next lines dereference it.
  ASSERT_TRUE(change);
  EXPECT_EQ(change->status, CashReceivedStatus::change);
  // 1000 received less 600 due.
  EXPECT_EQ(change->changeDue(), Money::fromPiastres(400));
  // A valid positive amount leaves the card method as the only reason for having no change.
  controller.setAmountText(1, QStringLiteral("4"));
  EXPECT_EQ(controller.cashChangeOf(1), std::nullopt);  // card
}

}  // namespace
}  // namespace orvanta
