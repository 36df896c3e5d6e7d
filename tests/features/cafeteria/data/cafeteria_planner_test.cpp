/*
 * Tests two decisions of CafeteriaPlanner on hand-built models, with no database behind them. The
 * first test turns a stored order and a new request into the same form with orderRequestOf and
 * lets replayOf compare them, so a mismatch arrives as an exception. The second passes the lines
 * of a voided order to reissuedLines, with their new ids and what became of their stock, and reads
 * the mutations that come back.
 */
#include "features/cafeteria/data/datasources/cafeteria_planner.h"

#include "core/database/request_replay.h"
#include "core/error/exceptions.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// The line total is worked out here, so a stored line agrees with itself: 2 at 500 gives 1000, the
// figure the matching OrderItem states by hand.
CafeteriaOrderItemModel storedLine(const QString& id, const QString& productId, int64_t quantity, int64_t unitPrice) {
  CafeteriaOrderItemModel line;
  line.id = id;
  line.productId = productId;
  line.quantity = quantity;
  line.unitPrice = unitPrice;
  line.total = quantity * unitPrice;
  return line;
}

// A retried request finds its order again only when it asks for the same order: the same lines
// in any order, the same total, employee, tab and customer name.
TEST(CafeteriaPlanner, aRetriedRequestMustAskForTheStoredOrder) {
  CafeteriaOrderModel stored;
  // 2 × 500 for the tea plus 1 × 1500 for the cake.
  stored.total = 2500;
  stored.employeeId = QStringLiteral("e");
  stored.sessionId = QStringLiteral("s");
  const std::vector<CafeteriaOrderItemModel> lines = {storedLine("1", "tea", 2, 500), storedLine("2", "cake", 1, 1500)};
  const OrderItem tea{QStringLiteral("tea"), QStringLiteral("شاي"), 2, 500, 1000, QString()};
  const OrderItem cake{QStringLiteral("cake"), QStringLiteral("كيك"), 1, 1500, 1500, QString()};
  struct Case {
    const char* name;
    std::vector<OrderItem> items;
    int64_t total;
    std::optional<QString> sessionId;
    bool same;
  };
  // Each refused case differs from the stored order in one point, so a comparison that skipped
  // that point fails under the case's name. The changed quantity keeps the order total at 2500,
  // which leaves the line itself as the only difference.
  const std::vector<Case> cases = {
      {"same lines, other order", {cake, tea}, 2500, QStringLiteral("s"), true},
      {"one line less", {tea}, 2500, QStringLiteral("s"), false},
      {"other quantity", {cake, OrderItem{tea.productId, tea.productName, 3, 500, 1500, QString()}}, 2500,
       QStringLiteral("s"), false},
      {"other total", {tea, cake}, 2600, QStringLiteral("s"), false},
      {"walk-in instead of the tab", {tea, cake}, 2500, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // A mismatch is reported by a throw and not by a result, so the flag starts true and the
    // handler clears it.
    bool same = true;
    try {
      (void)replayOf(std::optional<CafeteriaOrderModel>(stored),
                     [&](const CafeteriaOrderModel& order) { return CafeteriaPlanner::orderRequestOf(order, lines); },
                     CafeteriaPlanner::orderRequestOf(std::nullopt, QStringLiteral("e"), c.items, c.sessionId, c.total),
                     CafeteriaPlanner::kRequestIdCollision);
    } catch (const DatabaseException& e) {
      // The code is checked so that a database error of another kind does not pass for a refusal.
      EXPECT_EQ(e.code(), QStringLiteral("REQUEST_ID_COLLISION")) << c.name;
      same = false;
    }
    EXPECT_EQ(same, c.same) << c.name;
  }
}

// The replacement of a voided order issues again only the stock its void put back: not for a
// completed order, not for lines of no units, not for lines the void did not restore.
TEST(CafeteriaPlanner, aReplacementIssuesAgainOnlyWhatTheVoidRestored) {
  const std::vector<CafeteriaOrderItemModel> remaining = {storedLine("1", "tea", 2, 500), storedLine("2", "cake", 0, 1500),
                                                          storedLine("3", "juice", 1, 800)};
  const std::vector<QString> newIds = {QStringLiteral("n1"), QStringLiteral("n2"), QStringLiteral("n3")};
  const QHash<QString, StockRestoreDisposition> dispositions = {{QStringLiteral("1"), StockRestoreDisposition::restored},
                                                                {QStringLiteral("3"), StockRestoreDisposition::skippedUnknownCost}};
  CafeteriaOrderModel voided;
  voided.status = QStringLiteral("ready");
  const std::vector<StockLineMutation> reissued = CafeteriaPlanner::reissuedLines(voided, remaining, newIds, dispositions);
  ASSERT_EQ(reissued.size(), 1u);
  EXPECT_EQ(reissued[0].lineId, QStringLiteral("n1"));
  EXPECT_EQ(reissued[0].quantity, 2);
  EXPECT_TRUE(reissued[0].reissued);

  // Lines, ids and dispositions stay the same, so the status alone turns one reissued line into
  // none.
  voided.status = QStringLiteral("completed");
  EXPECT_TRUE(CafeteriaPlanner::reissuedLines(voided, remaining, newIds, dispositions).empty());
}

}  // namespace
}  // namespace orvanta
