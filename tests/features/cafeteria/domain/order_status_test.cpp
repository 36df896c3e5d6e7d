/*
 * Tests two rules of the order status: reading it from text, and telling whether a change moves an
 * order forward in the kitchen. Both tests walk a table and trace the current row, so a failure
 * names its case.
 */
#include "features/cafeteria/domain/entities/order_status.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvanta {
namespace {

TEST(OrderStatus, parsesTheFiveTokensInAnyCaseAndRefusesOtherText) {
  const struct {
    const char* text;
    OrderStatus status;
  } cases[] = {{"pending", OrderStatus::pending},     {"Ready", OrderStatus::ready},
               {"PREPARING", OrderStatus::preparing}, {"completed", OrderStatus::completed},
               {"cancelled", OrderStatus::cancelled}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parseOrderStatus(QString::fromLatin1(c.text)), c.status);
    // Round trip: the token written for a status must be read back as that status.
    EXPECT_EQ(parseOrderStatus(orderStatusToken(c.status)), c.status);
  }
  try {
    (void)parseOrderStatus(QStringLiteral("Done"));
    // Reached only when nothing was thrown. The handler then pins the message, which repeats the
    // refused text unchanged.
    FAIL() << "Done was accepted";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "Invalid order status: Done");
  }
}

TEST(OrderStatus, forwardKitchenMovesGoStrictlyLaterOnTheKitchenPath) {
  using S = OrderStatus;
  // A step may be skipped, as from pending to ready, but staying in place is not forward, and
  // cancelled lies off the path in both directions.
  const struct {
    S from, to;
    bool forward;
  } cases[] = {
      {S::ready, S::completed, true},     {S::pending, S::ready, true},      {S::completed, S::ready, false},
      {S::ready, S::ready, false},        {S::ready, S::cancelled, false},   {S::cancelled, S::pending, false},
      {S::preparing, S::pending, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(orderStatusToken(c.from).toStdString() + " -> " + orderStatusToken(c.to).toStdString());
    EXPECT_EQ(isForwardKitchenStatus(c.from, c.to), c.forward);
  }
}

}  // namespace
}  // namespace orvanta
