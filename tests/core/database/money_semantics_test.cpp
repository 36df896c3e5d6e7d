/*
 * Checks how one stored transaction row counts in each set of books: money received, drawer cash,
 * customer debt, revenue and service value. The functions are called with plain values and no
 * database. The main test walks a table of rows and compares every effect of each row with
 * hand-worked figures. The other two cover the split of a row into tender shares and the tags in
 * keys and notes that change how a row is classed.
 */
#include "core/database/money_semantics.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using Shares = std::vector<TenderShare>;

// One stored row and every effect it must have.
struct Row {
  // Printed with each failed check, since the loop goes on after a failure and the line number
  // alone would not tell which row was wrong.
  const char* name;
  const char* type;
  const char* method;
  // The amount as stored, which may have either sign for returns, expenses and package refunds.
  // The type decides the direction: a cash return stored as 500 or as -500 yields -500.
  int64_t amount;
  // Contained in the amount, not added to it, and carrying the same sign in these rows.
  int64_t tax = 0;
  std::optional<QString> key = std::nullopt;
  std::optional<QString> notes = std::nullopt;
  // Positive even for a return, where the functions apply the sign themselves.
  Shares parts = {};
  // expected
  int64_t received = 0;
  // Cash into the drawer is positive and cash out negative. A mixed row counts its cash part
  // alone.
  int64_t drawer = 0;
  // Rises with on-account sales and settlements and falls with on-account returns and debt
  // collections.
  int64_t debt = 0;
  // Net of tax: a sale of 1140 with 140 tax gives 1000. Settlements give 0 here, as do returns
  // whose key marks them as settlement corrections.
  int64_t counterRevenue = 0;
  // The net amount of just those marked returns, so -1140 with tax -140 gives -1000.
  int64_t correctionRevenue = 0;
  // Includes tax, unlike the two revenue figures. Package sales and debt collections leave it at
  // 0.
  int64_t serviceValue = 0;
};

TEST(MoneySemantics, EveryRowKindHasItsEffectOnEachBook) {
  // Shared by the mixed rows: 1000 is received in full while 300 reaches the drawer. The mixed
  // sale without parts shows the fallback, where nothing can be shown to be cash and the drawer
  // effect is 0.
  const Shares cash300card700{{"cash", 300}, {"card", 700}};
  // Field order: name, type, method, amount, tax, key, notes, parts,
  //              received, drawer, debt, counter revenue, correction revenue, service value.
  const Row rows[] = {
      {"cash sale", "sale", "cash", 1140, 140, {}, {}, {}, 1140, 1140, 0, 1000, 0, 1140},
      {"card sale", "sale", "card", 1000, 0, {}, {}, {}, 1000, 0, 0, 1000, 0, 1000},
      {"e-wallet sale", "sale", "eWallet", 1000, 0, {}, {}, {}, 1000, 0, 0, 1000, 0, 1000},
      {"mixed sale", "sale", "mixed", 1000, 0, {}, {}, cash300card700, 1000, 300, 0, 1000, 0, 1000},
      {"mixed sale without parts", "sale", "mixed", 1000, 0, {}, {}, {}, 1000, 0, 0, 1000, 0, 1000},
      {"on-account sale", "sale", "on_account", 800, 0, {}, {}, {}, 0, 0, 800, 800, 0, 800},
      {"cash settlement", "session_settlement", "cash", 1500, 0, {}, {}, {}, 1500, 1500, 0, 0, 0, 1500},
      {"card settlement", "session_settlement", "card", 1500, 0, {}, {}, {}, 1500, 0, 0, 0, 0, 1500},
      {"mixed settlement", "session_settlement", "mixed", 1000, 0, {}, {}, cash300card700, 1000, 300, 0, 0, 0, 1000},
      {"on-account settlement", "session_settlement", "on_account", 900, 0, {}, {}, {}, 0, 0, 900, 0, 0, 900},
      {"session charge", "session_charge", "session_tab", 700, 0, {}, {}, {}, 0, 0, 0, 0, 0, 0},
      {"cash return stored negative", "return", "cash", -500, 0, {}, {}, {}, -500, -500, 0, -500, 0, -500},
      {"cash return stored positive", "return", "cash", 500, 0, {}, {}, {}, -500, -500, 0, -500, 0, -500},
      {"card return", "return", "card", -500, 0, {}, {}, {}, -500, 0, 0, -500, 0, -500},
      {"mixed return", "return", "mixed", -1000, 0, {}, {}, cash300card700, -1000, -300, 0, -1000, 0, -1000},
      {"on-account return", "return", "on_account", -600, 0, {}, {}, {}, 0, 0, -600, -600, 0, -600},
      {"ordinary return with tax", "return", "cash", -1140, -140, {}, {}, {}, -1140, -1140, 0, -1000, 0, -1140},
      {"settlement correction", "return", "cash", -1140, -140, "settlement-reversal:T", {}, {}, -1140, -1140, 0, 0,
       -1000, -1140},
      {"credit note on account", "return", "on_account", -300, 0, "settlement-credit-note:T:R:refund", {}, {}, 0, 0,
       -300, 0, -300, -300},
      {"operating expense", "expense", "cash", 250, 0, {}, "rent", {}, 0, -250, 0, 0, 0, 0},
      {"expense stored negative", "expense", "cash", -250, 0, {}, {}, {}, 0, -250, 0, 0, 0, 0},
      {"supplier payment", "expense", "cash", 2000, 0, {}, "supplier_payment|p1|Acme", {}, 0, -2000, 0, 0, 0, 0},
      {"inventory purchase", "expense", "cash", 2000, 0, {}, "inventory_purchase|x", {}, 0, 0, 0, 0, 0, 0},
      {"card expense", "expense", "card", 2000, 0, {}, {}, {}, 0, 0, 0, 0, 0, 0},
      {"cash debt collection", "debt_collection", "cash", 500, 0, {}, {}, {}, 500, 500, -500, 0, 0, 0},
      {"card debt collection", "debt_collection", "card", 400, 0, {}, {}, {}, 400, 0, -400, 0, 0, 0},
      {"cash package sale", "package_sale", "cash", 3000, 0, {}, {}, {}, 3000, 3000, 0, 0, 0, 0},
      {"card package sale", "package_sale", "card", 3000, 0, {}, {}, {}, 3000, 0, 0, 0, 0, 0},
      {"mixed package sale", "package_sale", "mixed", 1000, 0, {}, {}, cash300card700, 1000, 300, 0, 0, 0, 0},
      {"cash package refund", "package_refund", "cash", 1200, 0, {}, {}, {}, -1200, -1200, 0, 0, 0, 0},
      {"card package refund", "package_refund", "card", -1200, 0, {}, {}, {}, -1200, 0, 0, 0, 0, 0},
      {"unknown type", "gift", "cash", 100, 0, {}, {}, {}, 0, 0, 0, 0, 0, 0},
      {"unknown method", "sale", "cheque", 100, 0, {}, {}, {}, 100, 0, 0, 100, 0, 100},
  };
  for (const Row& r : rows) {
    const QString type = QString::fromLatin1(r.type);
    const QString method = QString::fromLatin1(r.method);
    // Money that changed hands by any method, so it is 0 for on-account rows and session tabs. An
    // unknown method such as "cheque" still counts as received, while an unknown type has no
    // effect on any book.
    EXPECT_EQ(MoneySemantics::tenderEffect(type, r.amount, method), r.received) << r.name;
    // Needs the notes because the tag in them matters: a cash supplier payment of 2000 takes 2000
    // out of the drawer, but a cash inventory purchase takes nothing.
    EXPECT_EQ(MoneySemantics::drawerEffect(r.amount, r.notes, r.parts, method, type), r.drawer) << r.name;
    EXPECT_EQ(MoneySemantics::receivableEffect(type, r.amount, method), r.debt) << r.name;
    EXPECT_EQ(MoneySemantics::counterRevenueEffect(type, r.amount, r.key, r.tax), r.counterRevenue) << r.name;
    EXPECT_EQ(MoneySemantics::sessionCorrectionEffect(type, r.amount, r.key, r.tax), r.correctionRevenue) << r.name;
    // In every row at least one of the two revenue figures is zero, so adding them counts no
    // return twice.
    EXPECT_EQ(MoneySemantics::datedRevenueEffect(type, r.amount, r.key, r.tax), r.counterRevenue + r.correctionRevenue)
        << r.name;
    EXPECT_EQ(MoneySemantics::customerServiceValueEffect(type, r.amount), r.serviceValue) << r.name;
  }
}

TEST(MoneySemantics, SharesSplitMixedRowsByPartWithTheSignOfTheReceivedMoney) {
  const Shares parts{{"cash", 300}, {"card", 700}};
  EXPECT_EQ(MoneySemantics::tenderShares("sale", 1000, parts, "mixed"), parts);
  // The share signs follow the type and not the stored amount: this return and the next, stored as
  // -1000 and 1000, give the same result.
  EXPECT_EQ(MoneySemantics::tenderShares("return", -1000, parts, "mixed"), (Shares{{"cash", -300}, {"card", -700}}));
  EXPECT_EQ(MoneySemantics::tenderShares("return", 1000, parts, "mixed"), (Shares{{"cash", -300}, {"card", -700}}));
  // Without parts the full sum is kept under "mixed", so totals over shares still match the money
  // received.
  EXPECT_EQ(MoneySemantics::tenderShares("sale", 1000, {}, "mixed"), (Shares{{"mixed", 1000}}));
  EXPECT_EQ(MoneySemantics::tenderShares("sale", 1000, {}, "card"), (Shares{{"card", 1000}}));
  // Nothing was received, so there is no share at all rather than one of zero. The same holds for
  // an expense, even one paid in cash.
  EXPECT_EQ(MoneySemantics::tenderShares("sale", 800, {}, "on_account"), Shares{});
  EXPECT_EQ(MoneySemantics::tenderShares("expense", 800, {}, "cash"), Shares{});
}

TEST(MoneySemantics, TagsAndKinds) {
  EXPECT_TRUE(MoneySemantics::carriesProductCost("sale"));
  EXPECT_TRUE(MoneySemantics::carriesProductCost("return"));
  EXPECT_FALSE(MoneySemantics::carriesProductCost("session_settlement"));
  // Both conditions must hold, a type of "return" and a key with one of the settlement prefixes.
  // The next two checks break one each.
  EXPECT_TRUE(MoneySemantics::isSettlementCorrection("return", QStringLiteral("settlement-credit-note:T:R")));
  EXPECT_FALSE(MoneySemantics::isSettlementCorrection("sale", QStringLiteral("settlement-reversal:T")));
  EXPECT_FALSE(MoneySemantics::isSettlementCorrection("return", std::nullopt));
  // An expense without notes is an ordinary operating one; it takes a tag to class it otherwise.
  EXPECT_TRUE(MoneySemantics::isOperatingExpense("expense", std::nullopt));
  EXPECT_FALSE(MoneySemantics::isOperatingExpense("expense", QStringLiteral("supplier_payment|p|s")));
  // The tag counts even with nothing after the bar.
  EXPECT_FALSE(MoneySemantics::isOperatingExpense("expense", QStringLiteral("inventory_purchase|")));
  EXPECT_FALSE(MoneySemantics::isOperatingExpense("sale", std::nullopt));
  // The tag alone is not enough, since the type must be an expense as well.
  EXPECT_FALSE(MoneySemantics::isSupplierPayment("return", QStringLiteral("supplier_payment|p|s")));
}

}  // namespace
}  // namespace orvanta
