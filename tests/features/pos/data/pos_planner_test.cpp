#include "features/pos/data/datasources/pos_planner.h"

#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"
#include "features/customers/domain/entities/customer_credit.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

TransactionItemModel soldLine(const QString& id, const QString& productId, int64_t quantity, int64_t unitPrice,
                              int64_t discount = 0, int64_t tax = 0) {
  TransactionItemModel line;
  line.id = id;
  line.productId = productId;
  line.productName = productId;
  line.quantity = quantity;
  line.unitPrice = unitPrice;
  line.total = quantity * unitPrice;
  line.discount = discount;
  line.tax = tax;
  return line;
}

// The code a refund plan refuses with, or "OK" and the units per line ("a:1 b:2").
std::string refundOutcome(const std::vector<TransactionItemModel>& lines, const std::map<QString, int64_t>& requested,
                          const std::vector<PosPlanner::ReturnedUnits>& earlier) {
  try {
    std::string out = "OK";
    for (const PosPlanner::RefundComponent& c : PosPlanner::refund(lines, requested, earlier).components) {
      out += " " + c.line.id.toStdString() + ":" + std::to_string(c.quantity);
    }
    return out;
  } catch (const AppException& e) {
    return e.code().toStdString();
  }
}

// Returns written before they named their line (original_item_id NULL) count against the
// product's lines in id order, filling each before the next; a request is capped by what is left.
TEST(PosPlanner, anEarlierReturnWithoutLineIdsFillsTheProductsLinesInIdOrder) {
  const std::vector<TransactionItemModel> lines = {soldLine("a", "cola", 2, 1000), soldLine("b", "cola", 3, 1000),
                                                   soldLine("c", "chips", 1, 500)};
  const std::vector<PosPlanner::ReturnedUnits> threeColas = {{std::nullopt, "cola", 3}};
  struct Case {
    const char* name;
    std::map<QString, int64_t> requested;
    std::vector<PosPlanner::ReturnedUnits> earlier;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"the first line is used up", {{"a", 1}}, threeColas, "EXCEEDED_RETURN_LIMIT"},
      {"the second has two left", {{"b", 2}}, threeColas, "OK b:2"},
      {"but not three", {{"b", 3}}, threeColas, "EXCEEDED_RETURN_LIMIT"},
      {"another product is untouched", {{"c", 1}}, threeColas, "OK c:1"},
      {"named returns count on their own line", {{"a", 2}, {"b", 1}}, {{QString("b"), "cola", 2}}, "OK a:2 b:1"},
      {"the product cap holds across lines", {{"b", 1}}, {{std::nullopt, "cola", 4}, {QString("b"), "cola", 1}},
       "EXCEEDED_RETURN_LIMIT"},
  };
  for (const Case& c : cases) EXPECT_EQ(refundOutcome(lines, c.requested, c.earlier), c.expected) << c.name;
}

// Returning a line a unit at a time gives back exactly its discount and tax in the end.
TEST(PosPlanner, successiveReturnsOfALineAddUpToItsDiscountAndTax) {
  const std::vector<TransactionItemModel> lines = {soldLine("a", "cola", 3, 1000, 10, 7)};
  std::vector<PosPlanner::ReturnedUnits> earlier;
  int64_t discount = 0;
  int64_t tax = 0;
  for (int unit = 0; unit < 3; ++unit) {
    const PosPlanner::Refund refund = PosPlanner::refund(lines, {{"a", 1}}, earlier);
    ASSERT_EQ(refund.components.size(), 1u);
    discount += refund.components[0].discount;
    tax += refund.components[0].tax;
    earlier.push_back({QString("a"), "cola", 1});
  }
  EXPECT_EQ(discount, 10);
  EXPECT_EQ(tax, 7);
}

std::string rowsText(const PosPlanner::ReturnRows& rows, const QString& returnId) {
  std::string out = rows.needsShift ? "shift" : "no shift";
  for (const PosPlanner::ReturnRow& r : rows.rows) {
    const std::string id = r.id == returnId ? "return" : r.id == returnCompanionId(returnId) ? "companion" : "other";
    out += " | " + id + " " + std::to_string(r.amount) + " d" + std::to_string(r.discount) + " t" +
           std::to_string(r.tax) + " " + r.method.toStdString() + " " + r.key.value_or("-").toStdString();
  }
  return out;
}

// An on-account refund lowers the debt first and pays the rest in cash under the companion id;
// discount and tax follow the amounts, the last row taking what division leaves.
TEST(PosPlanner, onAccountReturnRowsShareDiscountAndTaxByAmount) {
  const QString returnId = QStringLiteral("11111111-1111-4111-8111-111111111111");
  const PosPlanner::RefundTotals totals{1041, 51, 10};  // refund 1000
  struct Case {
    OnAccountCorrectionSplit split;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {{700, 300}, "shift | return 700 d35 t7 on_account key | companion 300 d16 t3 cash -"},
      {{1000, 0}, "no shift | return 1000 d51 t10 on_account key"},
      {{0, 1000}, "shift | return 1000 d51 t10 cash key"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rowsText(PosPlanner::onAccountReturnRows(c.split, totals, returnId, QStringLiteral("key")), returnId),
              c.expected)
        << c.split.debtPart << "/" << c.split.moneyPart;
  }
}

}  // namespace
}  // namespace orvanta
