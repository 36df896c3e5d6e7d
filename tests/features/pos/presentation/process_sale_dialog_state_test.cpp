/*
 * Checks the rules of the checkout's state object without a window: how customer, session, loyalty
 * points, payment method and split mode act on one another, when confirming is allowed, and what
 * the request carries. Amounts are whole piastres, while cash is given as the text a cashier
 * types. Most tests change one state object step by step, so later expectations rest on the calls
 * before them.
 */
#include "features/pos/presentation/widgets/process_sale_dialog_state.h"

#include <gtest/gtest.h>

#include <QUuid>

namespace orvanta {
namespace {

// One product, quantity 1, whose price makes up the whole cart, so the line and the cart agree on
// `total`.
CheckoutCart cartOf(int64_t total) {
  return {{SaleItem{std::nullopt, std::nullopt, QStringLiteral("p1"), QStringLiteral("صنف"), 1, total, total, 0, 0}},
          total, 0, total};
}

// Nothing due and nothing typed, which is a cash entry that does not hold up confirming. Tests use
// it where something else should decide.
const CashChange kExact = CashChange::of(Money::fromPiastres(0), QString());
const SplitTenderDraft kNoSplit;

TEST(ProcessSaleDialogStateTest, LoyaltyLowersTheAmountDueButNeverTheTotalSent) {
  const struct {
    int64_t points;
    bool onSession;
    int64_t discount;
    int64_t due;
    int64_t sentPoints;
  } cases[] = {
      {30, false, 3000, 7000, 30},
      {500, false, 10000, 0, 100},  // capped at the whole bill
      {30, true, 0, 10000, 0},      // onto a session: no loyalty, no customer
  };
  // First case: 30 points at 100 piastres take 3000 off 10000 and leave 7000. Second: 500 points
  // would be worth 50000, so the discount stops at 10000 and only 10000 / 100 = 100 points are
  // sent. Third: a chosen session sets discount and points to 0.
  for (const auto& c : cases) {
    ProcessSaleDialogState state;
    state.selectCustomer(CustomerPickItem{QStringLiteral("c1"), QStringLiteral("منى"), std::nullopt});
    state.loyaltyRedemption = {.points = c.points, .pointValuePiastres = 100};
    if (c.onSession) state.selectedSessionId = QStringLiteral("s1");
    EXPECT_EQ(state.loyaltyDiscount(10000), c.discount) << c.points;
    EXPECT_EQ(state.amountDue(10000), c.due) << c.points;
    // Notes of blanks alone are sent as no notes. The total stays 10000 in all three cases,
    // because the points travel in their own field; taking them off the total as well would count
    // them twice.
    const ProcessSaleParams params = state.request(cartOf(10000), QStringLiteral("u1"), QStringLiteral("  "), {}, {});
    EXPECT_EQ(params.redeemPoints, c.sentPoints);
    EXPECT_EQ(params.total, 10000);
    EXPECT_EQ(params.notes, std::nullopt);
    EXPECT_EQ(params.customerId, c.onSession ? std::nullopt : std::optional(QStringLiteral("c1")));
    EXPECT_EQ(params.sessionId, c.onSession ? std::optional(QStringLiteral("s1")) : std::nullopt);
  }
  ProcessSaleDialogState worthless;
  // With a point value of 0 there is no discount to give, so no points are taken from the customer
  // either.
  worthless.loyaltyRedemption = {.points = 30, .pointValuePiastres = 0};
  EXPECT_EQ(worthless.redeemPoints(10000), 0);
}

TEST(ProcessSaleDialogStateTest, TheConfirmRuleFollowsThePaymentChosen) {
  const CheckoutCart cart = cartOf(1000);
  ProcessSaleDialogState state;
  // The amount due is 1000 piastres and the text is in pounds: "15" is 1500 and covers it, "9.50"
  // is 950 and falls short. Empty text counts as exact payment, and text that is no number is
  // refused.
  const auto cash = [](const char* text) { return CashChange::of(Money::fromPiastres(1000), QString::fromUtf8(text)); };
  EXPECT_TRUE(state.canConfirm(cart, cash(""), kNoSplit));
  EXPECT_TRUE(state.canConfirm(cart, cash("15"), kNoSplit));
  EXPECT_FALSE(state.canConfirm(cart, cash("9.50"), kNoSplit));
  EXPECT_FALSE(state.canConfirm(cart, cash("abc"), kNoSplit));
  // An empty cart cannot be confirmed, even with acceptable cash.
  EXPECT_FALSE(state.canConfirm(CheckoutCart{}, kExact, kNoSplit));

  state.processing = true;
  EXPECT_FALSE(state.canConfirm(cart, kExact, kNoSplit));
  state.processing = false;

  state.setSplitMode(true);
  // 600 + 400 make up the 1000 due, so nothing remains and there is no message. The two copies
  // below each break one of these conditions.
  const SplitTenderDraft balanced{{{QStringLiteral("cash"), 600, std::nullopt}, {QStringLiteral("card"), 400, std::nullopt}}, 0, {}};
  SplitTenderDraft short_ = balanced;
  short_.remaining = 50;
  SplitTenderDraft faulty = balanced;
  faulty.message = QStringLiteral("لا يمكن أن يكون المبلغ صفراً");
  EXPECT_TRUE(state.canConfirm(cart, cash("1"), balanced));  // the single cash field is not read
  EXPECT_FALSE(state.canConfirm(cart, kExact, short_));
  EXPECT_FALSE(state.canConfirm(cart, kExact, faulty));
  EXPECT_EQ(state.request(cart, QStringLiteral("u1"), {}, balanced.parts, {}).tenderParts, balanced.parts);
  // Split mode is what makes the method sent `mixed`.
  EXPECT_EQ(state.sentMethod(), PaymentMethodKind::mixed);
}

TEST(ProcessSaleDialogStateTest, SessionsCustomersAndCreditFiguresPullTheMethodBackToCash) {
  ProcessSaleDialogState state;
  // Without credit figures the choice of on-account does not take hold and the method stays cash.
  state.choosePaymentMethod(PaymentMethodKind::onAccount);
  EXPECT_EQ(state.paymentMethod, PaymentMethodKind::cash);  // no figures yet

  state.selectCustomer(CustomerPickItem{QStringLiteral("c1"), QStringLiteral("منى"), std::nullopt});
  state.receiveCreditFigures(CustomerCreditFigures::of(QStringLiteral("c1"), true, 5000, 0));
  state.choosePaymentMethod(PaymentMethodKind::onAccount);
  EXPECT_EQ(state.paymentMethod, PaymentMethodKind::onAccount);
  // Split and on-account exclude each other, and the later choice wins: turning split on drops
  // on-account, and choosing on-account turns split off.
  state.setSplitMode(true);
  EXPECT_EQ(state.paymentMethod, PaymentMethodKind::cash);
  state.choosePaymentMethod(PaymentMethodKind::onAccount);
  EXPECT_FALSE(state.splitMode);

  // Another customer, whose credit is off.
  state.loyaltyRedemption = {.points = 5, .pointValuePiastres = 100};
  // Figures and points belong to the customer who was chosen before. Both are cleared at once,
  // ahead of the new customer's figures, so that one customer's credit or points cannot end up in
  // another's sale.
  state.selectCustomer(CustomerPickItem{QStringLiteral("c2"), QStringLiteral("سارة"), std::nullopt});
  EXPECT_EQ(state.paymentMethod, PaymentMethodKind::cash);
  EXPECT_EQ(state.creditFigures, std::nullopt);
  EXPECT_EQ(state.loyaltyRedemption.points, 0);
  state.receiveCreditFigures(CustomerCreditFigures::of(QStringLiteral("c2"), false, 0, 0));
  EXPECT_FALSE(state.onAccountAvailable());

  // Card, split and points are all set on purpose, so that choosing the session has something of
  // each to undo.
  state.receiveCreditFigures(CustomerCreditFigures::of(QStringLiteral("c2"), true, 5000, 0));
  state.choosePaymentMethod(PaymentMethodKind::card);
  state.setSplitMode(true);
  state.loyaltyRedemption = {.points = 5, .pointValuePiastres = 100};
  state.selectSession(QStringLiteral("s1"));
  EXPECT_EQ(state.paymentMethod, PaymentMethodKind::cash);
  EXPECT_FALSE(state.splitMode);
  EXPECT_EQ(state.loyaltyRedemption.points, 0);
  EXPECT_FALSE(state.onAccountAvailable());
  // "1" is 100 piastres against 1000 due, which an ordinary cash sale would refuse. A session sale
  // confirms all the same, because no cash is taken.
  EXPECT_TRUE(state.canConfirm(cartOf(1000), CashChange::of(Money::fromPiastres(1000), QStringLiteral("1")), kNoSplit));
}

TEST(ProcessSaleDialogStateTest, TheRequestKeyIsMadeOnceAndKept) {
  ProcessSaleDialogState state;
  EXPECT_EQ(state.idempotencyKey, std::nullopt);
  // The key does not exist until it is first asked for. From then on the same one is returned,
  // also inside request(), so sending again repeats it.
  const QString key = state.requestKey();
  EXPECT_EQ(QUuid::fromString(key).version(), QUuid::Random);
  EXPECT_EQ(state.requestKey(), key);
  EXPECT_EQ(state.request(cartOf(100), QStringLiteral("u1"), {}, {}, {}).idempotencyKey, key);
  EXPECT_NE(ProcessSaleDialogState().requestKey(), key);
}

}  // namespace
}  // namespace orvanta
