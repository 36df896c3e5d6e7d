#include "features/sessions/data/datasources/settlement_correction_planner.h"

#include "core/database/transaction_kinds.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

const QString kCorrectionId = QStringLiteral("22222222-2222-4222-8222-222222222222");

std::string rowsText(const std::vector<SettlementCorrectionPlanner::CorrectionRow>& rows) {
  std::string out;
  for (const SettlementCorrectionPlanner::CorrectionRow& r : rows) {
    if (!out.empty()) out += " | ";
    out += (r.id == kCorrectionId ? "first " : "other ") + std::to_string(r.amount) + " t" + std::to_string(r.tax) + " " +
           r.paymentMethod.toStdString() + " " + r.idempotencyKey.toStdString();
  }
  return out;
}

// How a correction of 1000 (140 tax) is cut into rows by how the settlement was paid: the first
// row carries the correction's id; on account, the debt part comes first and the cash part is
// keyed as the debt's refund.
TEST(SettlementCorrectionPlanner, rowsFollowTheSettlementsPayment) {
  SettlementCorrectionPlanner::Plan plan;
  plan.amount = 1000;
  plan.tax = 140;
  const std::vector<RefundPartRow> parts = {{0, QStringLiteral("cash"), 600, 84, 0}, {2, QStringLiteral("card"), 400, 56, 0}};
  struct Case {
    const char* name;
    std::vector<RefundPartRow> parts;
    std::optional<OnAccountCorrectionSplit> split;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"mixed", parts, std::nullopt, "first 600 t84 cash k:t0 | other 400 t56 card k:t2"},
      {"debt and cash", {}, OnAccountCorrectionSplit{700, 300}, "first 700 t98 on_account k | other 300 t42 cash k:refund"},
      {"debt only", {}, OnAccountCorrectionSplit{1000, 0}, "first 1000 t140 on_account k"},
      {"cash only", {}, OnAccountCorrectionSplit{0, 1000}, "first 1000 t140 cash k"},
      {"card", {}, std::nullopt, "first 1000 t140 card k"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rowsText(SettlementCorrectionPlanner::rowsOf(plan, kCorrectionId, QStringLiteral("k"), c.parts,
                                                           QStringLiteral("card"), c.split)),
              c.expected)
        << c.name;
  }
}

// The units credited without stock are kept in the first row's "unrestocked=" note; a piece that
// cannot be read counts for nothing.
TEST(SettlementCorrectionPlanner, unrestockedNotesCountAsCreditedUnits) {
  SettlementState state;
  for (const char* ref : {"a", "b", "c"}) {
    CorrectableLine line;
    line.ref = QString::fromLatin1(ref);
    line.quantity = 5;
    state.lines.push_back(line);
  }
  TransactionModel first;
  first.notes = QStringLiteral("[SETTLEMENT_CORRECTION]|kind=credit_note|unrestocked=a:2,b:x,c|reason=r");
  TransactionModel second;
  second.notes = QStringLiteral("[SETTLEMENT_CORRECTION]|kind=credit_note|unrestocked=a:1|reason=r");
  state.rows = {first, second};
  CorrectedUnits units;
  units.credited.insert(QStringLiteral("b"), 1);
  units.restocked.insert(QStringLiteral("b"), 1);
  units.restocked.insert(QStringLiteral("c"), 4);

  SettlementCorrectionPlanner::countCorrections(state, units);
  std::string counters;
  for (const CorrectableLine& line : state.lines) {
    counters += line.ref.toStdString() + " " + std::to_string(line.creditedQuantity) + "/" +
                std::to_string(line.restockedQuantity) + "; ";
  }
  EXPECT_EQ(counters, "a 3/0; b 1/1; c 0/4; ");
}

}  // namespace
}  // namespace orvanta
