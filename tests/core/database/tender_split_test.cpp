/*
 * Checks how one bill is split over several payment parts and how a refund is spread back over
 * them. validate() judges the parts of a sale, proposeRefundAllocation() works out a spread from
 * what each part has left, and validateRefundAllocation() judges a spread that was entered and
 * returns it tidied. A refusal is a ValidationException with a code and an Arabic message.
 * failureOf() turns it, or its absence, into one string, so passing and failing cases share a
 * table.
 */
#include "core/database/tender_split.h"
#include "core/error/exceptions.h"
#include "core/utils/money_entry_limit.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using Entries = std::vector<RefundAllocationEntry>;

// The message of the ValidationException `body` throws, after checking its code.
template <class Body>
QString failureOf(Body&& body, const char* code) {
  try {
    body();
  } catch (const ValidationException& e) {
    // EXPECT and not ASSERT, so a wrong code is reported and the message is still returned for the
    // caller to compare.
    EXPECT_EQ(e.code(), code);
    return e.message();
  }
  // Reached only when nothing was thrown. The code argument is then never looked at, so callers
  // that expect a pass may give any text.
  return QStringLiteral("(passed)");
}

TEST(TenderSplit, ValidatesPartsInOrderThenCashCountThenSum) {
  const TenderPart cash300{"cash", 300, std::nullopt};
  const TenderPart card700{"card", 700, std::nullopt};
  struct Case {
    const char* name;
    std::vector<TenderPart> parts;
    int64_t total;
    const char* message;  // nullptr: passes
  };
  // Several rows break two rules at once to fix the order. Parts of 300 and 0 against 999 also
  // miss the sum, but the zero part is named. Two cash parts of 300 against 999 name the cash
  // count before the sum. In the negative row 300 - 5 does equal 295, so only the check on the
  // part can refuse it. INT64_MAX + 2 does not fit in 64 bits, and must still end as a wrong sum.
  const Case cases[] = {
      {"cash and card", {cash300, card700}, 1000, nullptr},
      {"with change", {{"cash", 300, 500}, card700}, 1000, nullptr},
      {"exact received", {{"cash", 300, 300}, {"eWallet", 700, std::nullopt}}, 1000, nullptr},
      {"sum short", {cash300, card700}, 999, "مجموع أجزاء الدفع لا يساوي إجمالي الفاتورة"},
      {"one part", {card700}, 700, "الدفع المختلط يحتاج جزأين على الأقل"},
      {"no parts", {}, 0, "الدفع المختلط يحتاج جزأين على الأقل"},
      {"on account part", {cash300, {"on_account", 700, std::nullopt}}, 1000, "طريقة دفع غير مسموحة في الدفع المختلط"},
      {"mixed part", {cash300, {"mixed", 700, std::nullopt}}, 1000, "طريقة دفع غير مسموحة في الدفع المختلط"},
      {"zero part before the sum", {cash300, {"card", 0, std::nullopt}}, 999, "كل جزء من الدفع المختلط يجب أن يكون أكبر من صفر"},
      {"negative part", {cash300, {"card", -5, std::nullopt}}, 295, "كل جزء من الدفع المختلط يجب أن يكون أكبر من صفر"},
      {"short cash", {{"cash", 300, 250}, card700}, 1000, "المبلغ المستلم أقل من الجزء النقدي"},
      {"received on card", {cash300, {"card", 700, 700}}, 1000, "المبلغ المستلم يخص الدفع النقدي فقط"},
      // Two cash parts fail only after every part passed its own checks.
      {"two cash", {cash300, cash300, {"card", 0, std::nullopt}}, 600, "كل جزء من الدفع المختلط يجب أن يكون أكبر من صفر"},
      {"two cash, parts fine", {cash300, cash300}, 999, "يُسمح بجزء نقدي واحد فقط في الدفع المختلط"},
      {"sums past 64 bits", {{"card", INT64_MAX, std::nullopt}, {"card", 2, std::nullopt}}, 1,
       "مجموع أجزاء الدفع لا يساوي إجمالي الفاتورة"},
  };
  for (const Case& c : cases) {
    const QString got = failureOf([&] { TenderSplit::validate(c.parts, c.total); }, "TENDER_SPLIT_INVALID");
    EXPECT_EQ(got, c.message ? QString::fromUtf8(c.message) : QStringLiteral("(passed)")) << c.name;
  }
  // The cash handed over is typed at the till and stored with its part: up to the entry limit.
  const TenderPart card{"card", 700, std::nullopt};
  EXPECT_EQ(failureOf([&] { TenderSplit::validate({{"cash", 300, kMoneyEntryLimit}, card}, 1000); }, ""),
            QStringLiteral("(passed)"));
  // One unit above the limit fails with the money limit's own code and message, not with
  // TENDER_SPLIT_INVALID.
  EXPECT_EQ(failureOf([&] { TenderSplit::validate({{"cash", 300, kMoneyEntryLimit + 1}, card}, 1000); }, kMoneyEntryTooLarge),
            moneyEntryLimitMessage());
}

TEST(TenderSplit, ProposesRefundsByRemainingAmountWithTheLeftoverFromTheLastPart) {
  // An entry is the amount first and the ordinal second. RefundedPerPart is the other way round:
  // {0, 300} means that part 0 has already given back 300.
  const Entries parts{{300, 0}, {700, 1}};
  struct Case {
    const char* name;
    Entries parts;
    RefundedPerPart refunded;
    int64_t refund;
    Entries expected;
  };
  // Each base share is refund * remaining / total remaining, rounded down. For 333 over 300 and
  // 700 that is 99 and 233, together 332, and the missing 1 goes to the last part, giving 234. A
  // part refunded 400 of its 300 counts as 0 left and not as -100, so it does not lower the total.
  const Case cases[] = {
      {"even", parts, {}, 500, {{150, 0}, {350, 1}}},
      {"leftover to the last", parts, {}, 333, {{99, 0}, {234, 1}}},
      {"first part used up", parts, {{0, 300}}, 700, {{0, 0}, {700, 1}}},
      {"over-refunded part counts as empty", parts, {{0, 400}}, 100, {{0, 0}, {100, 1}}},
      {"everything", parts, {}, 1000, {{300, 0}, {700, 1}}},
      // 1 over three equal parts: base 0 each, leftover from the last backwards.
      {"three parts", {{1, 0}, {1, 1}, {1, 2}}, {}, 2, {{0, 0}, {1, 1}, {1, 2}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TenderSplit::proposeRefundAllocation(c.parts, c.refunded, c.refund), c.expected) << c.name;
  }
  const char* exceeds = "مبلغ الاسترداد يتجاوز المتبقي القابل للاسترداد";
  // 300 of the 1000 are already returned, so 700 is the most that can go back and 701 is refused.
  // Zero and a negative refund get the same message.
  for (int64_t refund : {0, -1, 701}) {
    EXPECT_EQ(failureOf([&] { (void)TenderSplit::proposeRefundAllocation(parts, {{0, 300}}, refund); },
                        "REFUND_ALLOCATION_INVALID"),
              QString::fromUtf8(exceeds))
        << refund;
  }
}

TEST(TenderSplit, ValidatesACashiersRefundAllocation) {
  const Entries parts{{300, 0}, {700, 1}};
  struct Case {
    const char* name;
    Entries allocation;
    RefundedPerPart refunded;
    int64_t refund;
    const char* message;  // nullptr: passes
  };
  // Most rows keep the sum right so that only the rule they name can refuse them: -1 and 101 make
  // 100, and twice 100 on part 1 makes 200. Part 0 has 300 - 100 = 200 left, so 201 is one too
  // many. All zeros do match a refund of 0, yet are refused, because some part must give money
  // back.
  const Case cases[] = {
      {"unknown ordinal", {{100, 5}}, {}, 100, "جزء الدفع المحدد غير موجود في الفاتورة الأصلية"},
      {"ordinal twice", {{100, 1}, {100, 1}}, {}, 200, "جزء الدفع مكرر في توزيع الاسترداد"},
      {"negative", {{-1, 0}, {101, 1}}, {}, 100, "مبلغ الاسترداد لا يمكن أن يكون سالباً"},
      {"above remaining", {{201, 0}}, {{0, 100}}, 201, "مبلغ الاسترداد يتجاوز المتبقي في جزء الدفع"},
      {"sum differs", {{100, 0}, {100, 1}}, {}, 250, "مجموع توزيع الاسترداد لا يساوي مبلغ الاسترداد"},
      {"all zero", {{0, 0}, {0, 1}}, {}, 0, "يجب استرداد مبلغ أكبر من صفر على جزء واحد على الأقل"},
      {"fits", {{0, 0}, {700, 1}}, {}, 700, nullptr},
  };
  for (const Case& c : cases) {
    const QString got = failureOf([&] { (void)TenderSplit::validateRefundAllocation(c.allocation, c.refunded, parts, c.refund); },
                                  "REFUND_ALLOCATION_INVALID");
    EXPECT_EQ(got, c.message ? QString::fromUtf8(c.message) : QStringLiteral("(passed)")) << c.name;
  }
  // Zero entries drop out, the rest come back by ordinal.
  EXPECT_EQ(TenderSplit::validateRefundAllocation({{400, 1}, {0, 2}, {100, 0}}, {}, {{300, 0}, {700, 1}, {50, 2}}, 500),
            (Entries{{100, 0}, {400, 1}}));
}

// Equal shares must hash alike. No test asks for different hashes, since unequal values may
// collide. The sign counts: 300 and -300 are different shares.
TEST(TenderShare, EqualityAndHashCoverMethodAndAmount) {
  EXPECT_EQ((TenderShare{"cash", 300}), (TenderShare{"cash", 300}));
  EXPECT_NE((TenderShare{"cash", 300}), (TenderShare{"card", 300}));
  EXPECT_NE((TenderShare{"cash", 300}), (TenderShare{"cash", -300}));
  EXPECT_EQ(qHash(TenderShare{"cash", 300}), qHash(TenderShare{"cash", 300}));
}

}  // namespace
}  // namespace orvanta
