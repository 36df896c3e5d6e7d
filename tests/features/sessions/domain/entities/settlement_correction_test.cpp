/*
 * Checks the arithmetic of correcting a paid session settlement, and the receipt built from it, on
 * plain objects without a database. A line's credit, return and cost depend on how many units went
 * before, so the tests move that count forward and check each share. The summary tests do the same
 * with the amount and tax already corrected, and with the status that follows. The last test
 * builds a receipt twice from one correction, first without lines and then with one.
 */
#include "features/sessions/data/datasources/settlement_correction_local_data_source.h"
#include "features/sessions/domain/entities/settlement_correction.h"
#include "features/sessions/domain/services/settlement_correction_receipt_builder.h"

#include <gtest/gtest.h>

#include <limits>

namespace orvanta {
namespace {

CorrectableLine lineOf(int64_t quantity, int64_t net, int64_t tax) {
  CorrectableLine line;
  line.ref = QStringLiteral("ref");
  line.name = QStringLiteral("كولا");
  line.quantity = quantity;
  line.net = net;
  line.tax = tax;
  return line;
}

// Crediting a line one unit at a time adds up exactly to its net and tax.
TEST(SettlementCorrectionValuation, successiveUnitsAddUpToTheWholeLine) {
  struct Step {
    int64_t alreadyCredited;
    LineValuation expected;
  };
  // The shares fit a running total rounded down, less the total before it: net 1000 over 3 units
  // runs 333, 666, 1000, and tax 140 runs 46, 93, 140. Rounding each unit alone would add up to
  // just 999 and 138.
  const Step steps[] = {{0, {333, 46}}, {1, {333, 47}}, {2, {334, 47}}};
  for (const Step& step : steps) {
    CorrectableLine line = lineOf(3, 1000, 140);
    line.creditedQuantity = step.alreadyCredited;
    EXPECT_EQ(line.creditFor(1), step.expected) << "after " << step.alreadyCredited;
    line.restockedQuantity = step.alreadyCredited;
    EXPECT_EQ(line.returnFor(1), step.expected) << "returned after " << step.alreadyCredited;
  }
  EXPECT_EQ(lineOf(3, 1000, 140).creditFor(3), (LineValuation{1000, 140}));
}

TEST(SettlementCorrectionSummaryTax, roundsHalfUpAndTakesAllTaxLeftAtTheRemainder) {
  SettlementCorrectionSummary summary;
  summary.amount = 1000;
  summary.tax = 140;
  struct Case {
    int64_t amount;
    int64_t tax;
  };
  // The tax is 0.14 per unit of amount: 1 gives 0.14 and rounds to 0, 4 gives 0.56 and rounds to
  // 1, 999 gives 139.86 and rounds to 140.
  for (const Case& c : {Case{500, 70}, Case{1, 0}, Case{4, 1}, Case{1000, 140}, Case{999, 140}}) {
    EXPECT_EQ(summary.taxFor(c.amount), c.tax) << c.amount;
  }
  // After a first note of 600 with 84 tax, the last 400 take the 56 left.
  summary.correctedAmount = 600;
  summary.correctedTax = 84;
  EXPECT_EQ(summary.taxFor(400), 56);
  EXPECT_EQ(summary.taxFor(100), 14);
}

TEST(SettlementCorrectionSummaryStatus, followsTheCorrectionsAndTheRemainder) {
  SettlementCorrectionSummary summary;
  // With an amount of zero the status cannot come from comparing amounts, so it stays none until a
  // reversal is recorded.
  summary.amount = 0;
  EXPECT_EQ(summary.status(), SettlementCorrectionStatus::none);
  EXPECT_TRUE(summary.isReversalOnly());
  EXPECT_FALSE(summary.isFullyReversed());

  SettlementCorrection reversal;
  reversal.kind = SettlementCorrectionKind::reversal;
  summary.corrections.push_back(reversal);
  EXPECT_TRUE(summary.isFullyReversed());
  EXPECT_FALSE(summary.isReversalOnly());
  EXPECT_EQ(summary.status(), SettlementCorrectionStatus::full);

  SettlementCorrectionSummary paid;
  paid.amount = 1000;
  paid.correctedAmount = 400;
  paid.corrections.push_back(SettlementCorrection{});
  EXPECT_EQ(paid.status(), SettlementCorrectionStatus::partial);
  // 400 of 1000 is already corrected: 599 more makes 999, still partial, and 600 more makes 1000.
  EXPECT_EQ(paid.statusAfter(599), SettlementCorrectionStatus::partial);
  EXPECT_EQ(paid.statusAfter(600), SettlementCorrectionStatus::full);
  paid.correctedAmount = 1000;
  EXPECT_EQ(paid.status(), SettlementCorrectionStatus::full);
}

// Costs near the top of 64 bits: the products are formed in 128 bits and successive returns add
// up to the whole cost.
TEST(SettlementCorrectionCost, returnsAddUpToTheWholeCostWithoutOverflow) {
  CorrectableLine line = lineOf(3, 1000, 0);
  // Twice this value still fits in 64 bits but three times does not, so a product covering all 3
  // units needs the wider type.
  line.totalCostSnapshot = -(std::numeric_limits<int64_t>::max() / 2);
  line.costBasis = QStringLiteral("moving_weighted_average");
  int64_t total = 0;
  for (int64_t r = 0; r < 3; ++r) {
    line.restockedQuantity = r;
    const std::optional<int64_t> cost = SettlementCorrectionLocalDataSource::reversalCost(line, 1);
    ASSERT_TRUE(cost.has_value());
    EXPECT_LT(*cost, 0);
    total += *cost;
  }
  EXPECT_EQ(total, -(std::numeric_limits<int64_t>::max() / 2));

  // Without a cost basis the answer is no cost at all, not a cost of zero.
  line.costBasis.reset();
  EXPECT_EQ(SettlementCorrectionLocalDataSource::reversalCost(line, 1), std::nullopt);
}

TEST(SettlementCorrectionReceipt, printsOneAmountLineOrTheCreditedLines) {
  SettlementCorrection c;
  c.id = QStringLiteral("c-1");
  c.kind = SettlementCorrectionKind::reversal;
  c.sessionId = QStringLiteral("12345678-aaaa");
  c.settlementId = QStringLiteral("abc");
  // The amount includes the tax, so the item and the subtotal show 1140 - 140 = 1000 while the
  // total stays 1140.
  c.amount = 1140;
  c.tax = 140;
  c.paymentMethod = QStringLiteral("on_account");
  c.reason = QStringLiteral("خطأ");
  c.actorName = QStringLiteral("manager");
  ReceiptDocument r = SettlementCorrectionReceiptBuilder::build(c);
  EXPECT_EQ(r.title, QStringLiteral("إيصال تصحيح تسوية جلسة"));
  ASSERT_EQ(r.details.size(), 5u);
  EXPECT_EQ(r.details[0].value, QStringLiteral("عكس كامل"));
  EXPECT_EQ(r.details[1].value, QStringLiteral("12345678"));
  EXPECT_EQ(r.details[2].value, QStringLiteral("abc"));
  EXPECT_EQ(r.details[3].value, QStringLiteral("آجل"));
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0], (ReceiptLineItem{QStringLiteral("تصحيح بالمبلغ"), 1, 1000, 1000}));
  EXPECT_EQ(r.subtotal, 1000);
  EXPECT_EQ(r.total, 1140);
  EXPECT_EQ(r.cashierName, QStringLiteral("manager"));

  c.kind = SettlementCorrectionKind::creditNote;
  // A listed line takes the place of the single amount line, and its total is its own 2 x 500 =
  // 1000.
  c.lines = {{QStringLiteral("كولا"), 2, 500, true}};
  r = SettlementCorrectionReceiptBuilder::build(c);
  EXPECT_EQ(r.details[0].value, QStringLiteral("إشعار دائن جزئي"));
  ASSERT_EQ(r.items.size(), 1u);
  EXPECT_EQ(r.items[0], (ReceiptLineItem{QStringLiteral("كولا"), 2, 500, 1000}));
}

}  // namespace
}  // namespace orvanta
