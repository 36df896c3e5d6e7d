/*
 * Checks the arithmetic and text handling behind dividing a refund among the parts of a payment.
 * Amounts are whole hundredths of a pound, and an allocation maps each part's ordinal to its
 * amount. The inputs helper translates between typed text and amounts, the figures helper words
 * the totals, and the controller proposes a division, takes edits and judges the result after each
 * one.
 */
#include "core/widgets/refund_allocation_controller.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TEST(RefundAllocationInputs, ParsesAndFormatsAmounts) {
  struct Case {
    QString text;
    int64_t amount;
  };
  // Blank text counts as 0, while unreadable text, including 1. with nothing after the point,
  // gives -1. A minus sign is read rather than refused, so -2 becomes -200. Arabic-Indic digits
  // are accepted, so ٧ becomes 700.
  for (const Case& c : {Case{"", 0}, Case{"  ", 0}, Case{"5", 500}, Case{"1.", -1}, Case{"1.5", 150}, Case{"abc", -1},
                        Case{"٧", 700}, Case{"-2", -200}}) {
    EXPECT_EQ(RefundAllocationInputs::parse(c.text), c.amount) << c.text.toStdString();
  }
  EXPECT_EQ(RefundAllocationInputs::text(0), QString());
  EXPECT_EQ(RefundAllocationInputs::text(700), QStringLiteral("7.00"));
}

TEST(RefundAllocationInputs, KeepsTypedTextUnlessTheAllocationChangedIt) {
  RefundAllocationInputs inputs;
  RefundAllocation allocation{{0, 700}, {1, 300}};
  EXPECT_EQ(inputs.textOf(0, allocation), QStringLiteral("7.00"));
  EXPECT_EQ(inputs.textOf(1, allocation), QStringLiteral("3.00"));
  EXPECT_EQ(inputs.textOf(2, allocation), QString());  // missing ordinal

  // edit() remembers the text as typed and returns its amount, which the caller puts into the
  // allocation.
  EXPECT_EQ(inputs.edit(0, QStringLiteral("5")), 500);
  EXPECT_EQ(inputs.edit(1, QStringLiteral("abc")), RefundAllocationInputs::kUnreadable);
  allocation = {{0, 500}, {1, -1}};
  // Typed text survives when it still stands for the allocated amount: 5 reads as 500, so it is
  // not rewritten to 5.00 under the cashier's hands. For abc both sides are -1, so it stays as
  // well.
  inputs.sync(allocation);
  EXPECT_EQ(inputs.textOf(0, allocation), QStringLiteral("5"));
  EXPECT_EQ(inputs.textOf(1, allocation), QStringLiteral("abc"));

  // A reset to the proposal rewrites what differs; 0 shows empty.
  allocation = {{0, 700}, {1, 0}};
  inputs.sync(allocation);
  EXPECT_EQ(inputs.textOf(0, allocation), QStringLiteral("7.00"));
  EXPECT_EQ(inputs.textOf(1, allocation), QString());
}

TEST(RefundAllocationFigures, PartLineAndUnallocated) {
  EXPECT_EQ(RefundAllocationFigures::partLine({1, "card", 500, 200}),
            QStringLiteral("المدفوع ٥٫٠٠ ج.م · المسترد ٢٫٠٠ ج.م · المتبقي ٣٫٠٠ ج.م"));
  // More refunded than paid would leave 500 - 900 = -400, but the line shows a remainder of zero.
  EXPECT_EQ(RefundAllocationFigures::partLine({1, "card", 500, 900}),
            QStringLiteral("المدفوع ٥٫٠٠ ج.م · المسترد ٩٫٠٠ ج.م · المتبقي ٠٫٠٠ ج.م"));
  EXPECT_EQ(RefundAllocationFigures::unallocated({{0, 700}, {1, 300}}, 1000), 0);
  EXPECT_EQ(RefundAllocationFigures::unallocated({{0, 700}}, 1000), 300);
  // An unreadable part is not an amount: it does not move the unallocated figure.
  EXPECT_EQ(RefundAllocationFigures::unallocated({{0, 700}, {1, -1}}, 1000), 300);
}

// Running figures of one refund as the cashier works: each step, then the allocation and error.
TEST(RefundAllocationController, ProposesValidatesAndResets) {
  // The proposal follows what remains in each part: 500 × 300 / 1000 = 150 in cash and 500 × 700 /
  // 1000 = 350 by card.
  RefundAllocationController controller({{0, "cash", 300, 0}, {1, "card", 700, 0}}, 500);
  EXPECT_EQ(controller.allocation(), (RefundAllocation{{0, 150}, {1, 350}}));
  EXPECT_EQ(controller.error(), std::nullopt);
  ASSERT_TRUE(controller.validEntries());
  EXPECT_EQ(controller.validEntries()->size(), 2u);

  struct Step {
    int64_t ordinal;
    int64_t amount;
    std::optional<QString> error;
  };
  // The steps build on each other. First 300 + 350 = 650 misses 500, then 300 + 200 fits. With the
  // card at -1, cash at 400 exceeds its 300, and that error is the one shown; setting cash to 0
  // brings the negative error back. Finally 0 + 500 fits.
  const std::vector<Step> steps{
      {0, 300, QStringLiteral("مجموع توزيع الاسترداد لا يساوي مبلغ الاسترداد")},
      {1, 200, std::nullopt},
      {1, -1, QStringLiteral("مبلغ الاسترداد لا يمكن أن يكون سالباً")},
      {0, 400, QStringLiteral("مبلغ الاسترداد يتجاوز المتبقي في جزء الدفع")},
      {0, 0, QStringLiteral("مبلغ الاسترداد لا يمكن أن يكون سالباً")},
      {1, 500, std::nullopt},
  };
  for (const Step& step : steps) {
    controller.setAmount(step.ordinal, step.amount);
    EXPECT_EQ(controller.error(), step.error) << step.ordinal << "=" << step.amount;
  }
  ASSERT_TRUE(controller.validEntries());
  // A part with amount 0 is left out of the entries, so only the card part remains, written as
  // amount 500 and then ordinal 1.
  EXPECT_EQ(*controller.validEntries(), (std::vector<RefundAllocationEntry>{{500, 1}}));
  controller.reset();
  EXPECT_EQ(controller.allocation(), (RefundAllocation{{0, 150}, {1, 350}}));
}

TEST(RefundAllocationController, NothingLeftToRefundGivesZerosAndAnError) {
  // Both parts are already refunded in full, so the remainders add up to 0 and there is nothing to
  // divide 100 by. The proposal must be zeros with an error, and no entries may be handed on.
  RefundAllocationController controller({{0, "cash", 300, 300}, {1, "card", 700, 700}}, 100);
  EXPECT_EQ(controller.allocation(), (RefundAllocation{{0, 0}, {1, 0}}));
  EXPECT_TRUE(controller.error().has_value());
  EXPECT_EQ(controller.validEntries(), std::nullopt);
}

}  // namespace
}  // namespace orvanta
