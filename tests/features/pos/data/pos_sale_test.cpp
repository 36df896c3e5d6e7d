/*
 * Runs point-of-sale checkouts through the repository and, in places, the use cases above it,
 * against a database with a fake clock. A typical test builds a cart, sends it to processSale,
 * then checks both the returned Sale and what was stored: transactions, lines, tenders, loyalty
 * entries, audit rows and stock. Refusals are compared by failure code or by code and message, and
 * many are followed by counts showing that nothing was written. Stock and rows carry over between
 * sales in one test, so the order of calls inside a test matters. The last test needs no database
 * and covers how payment method texts are read.
 */
#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/security/actor_authorizer.h"
#include "core/utils/ordered_json.h"
#include "features/pos/domain/usecases/pos_usecases.h"

#include "features/pos/pos_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>

namespace orvanta {
namespace {

// Adds two products to the shop of the base fixture. Each takes the default stock of 20 units
// worth 12000 piastres, which is the starting point for the stock figures expected below.
class PosSale : public testing::PosFixture {
 protected:
  // The base SetUp must run first: it creates the cashier and the repository that the carts depend
  // on.
  void SetUp() override {
    PosFixture::SetUp();
    cola = seedProduct(QStringLiteral("كولا"), 1000);
    chips = seedProduct(QStringLiteral("شيبسي"), 500);
  }

  // Inserts a session directly with the given status on a resource of its own, so a test can start
  // from "paused" or "completed" without playing through a session's life.
  QString seedSession(const QString& status) {
    const QString resource = seedResource();
    const QString id = testing::newId();
    sync([&](AppDatabase& d) {
      SessionsCompanion row = SessionsCompanion::insert(id, resource, QStringLiteral("زائر"), now(), status, now(), now());
      d.sessions().insert(row);
    });
    return id;
  }

  QString cola, chips;
};

// The cart is 1500 net plus 210 tax, 1710 in all. Five points at 100 piastres take off 500,
// leaving 1210. Tax shrinks in proportion, 210 * 1210 / 1710 = 148.6, stored as 149, so 61 of the
// 500 comes off the tax and 439 off the net.
TEST_F(PosSale, pointsComeOffNetAndTaxAndAreSpreadOverTheLines) {
  const QString customer = seedCustomer();
  enableLoyalty(customer, 10);
  ProcessSaleParams p = cart({line(cola, 1, 1000), line(chips, 1, 500)}, 210);
  p.customerId = customer;
  p.redeemPoints = 5;  // 500 piastres
  const Sale sale = ok(repository->processSale(p));

  EXPECT_EQ(sale.total, 1210);
  // Only the part taken off the net is reported as discount: 1500 - 439 + 149 = 1210.
  EXPECT_EQ(sale.discount, 439);
  EXPECT_EQ(sale.tax, 149);
  ASSERT_EQ(sale.items.size(), 2u);
  // The lines share the discount by their net: 439 * 1000 / 1500 = 292.7 gives 293, and the other
  // line has the remaining 146. The shares must add up to the sale's discount exactly.
  EXPECT_EQ(sale.items[0].discount, 293);
  EXPECT_EQ(sale.items[1].discount, 146);
  // Same split for the tax: 149 * 1000 / 1500 = 99.3 gives 99, and 50 completes the 149.
  EXPECT_EQ(sale.items[0].tax, 99);
  EXPECT_EQ(sale.items[1].tax, 50);

  const auto row = rowsWhere("WHERE id = ?", {sale.id}).at(0);
  EXPECT_EQ(row.amount, 1210);
  EXPECT_EQ(row.discount, 439);
  EXPECT_EQ(row.tax, 149);
  EXPECT_EQ(row.customerId, customer);
  // The stored lines carry the shares and the stock engine's cost (12000 / 20 a unit).
  const auto lines = sync([&](AppDatabase& d) {
    // Sorting by unit price puts the 1000 line before the 500 one, so the indexes below are fixed.
    return d.transactionItems().list("WHERE transaction_id = ? ORDER BY unit_price DESC", {sale.id});
  });
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].discount, 293);
  EXPECT_EQ(lines[0].tax, 99);
  EXPECT_EQ(lines[0].totalCostSnapshot, std::optional<int64_t>(600));
  EXPECT_EQ(lines[0].costBasis, std::optional<QString>(QStringLiteral("moving_weighted_average_verified")));
  EXPECT_EQ(stockOf(cola), 19);
  EXPECT_EQ(count("loyalty_entries", "kind = 'redeem' AND points = -5"), 1);
  // Points are earned on what was really paid after redeeming: 1210 piastres at one point per 100
  // gives 12, where the full 1710 would have given 17.
  EXPECT_EQ(count("loyalty_entries", "kind = 'earn' AND points = 12"), 1);

  // The audit row carries the stored amount, its keys in their order.
  const auto audit = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE entity_id = ?", {sale.id}); });
  ASSERT_TRUE(audit.has_value());
  EXPECT_EQ(audit->action, "process_sale");
  EXPECT_EQ(audit->userId, employee);
  // Compared as raw text rather than parsed, because the order of the keys is part of what is
  // checked.
  EXPECT_EQ(audit->newValue, QStringLiteral(R"({"transaction_id":"%1","total":1210,"payment_method":"card",)"
                                            R"("items_count":2,"session_id":"","billing":"paid_now"})")
                                 .arg(sale.id));
}

// An idempotency key identifies the checkout, not its contents. Both the same cart and a different
// one under the same key must get the first sale back.
TEST_F(PosSale, aRepeatedKeyAnswersTheFirstSaleAndWritesNothing) {
  ProcessSaleParams p = cart({line(cola, 2, 1000), line(chips, 1, 500)}, 0);
  p.idempotencyKey = QStringLiteral("checkout-1");
  const Sale first = ok(repository->processSale(p));
  // Taken after the first sale, so any growth later can only come from a replay.
  const int64_t rows = count("transactions");
  const int64_t lines = count("transaction_items");

  // Differs in items, quantity and payment method, so a replay that used the new request instead
  // of the stored sale would show up in the checks below.
  ProcessSaleParams other = cart({line(chips, 5, 500)}, 0, PaymentMethodKind::eWallet);
  other.idempotencyKey = p.idempotencyKey;
  for (const ProcessSaleParams& again : {p, other}) {
    const Sale replay = ok(repository->processSale(again));
    EXPECT_EQ(replay.id, first.id);
    EXPECT_EQ(replay.items, first.items);
    EXPECT_EQ(replay.total, first.total);
    EXPECT_EQ(replay.paymentMethod, PaymentMethodKind::card);
  }
  EXPECT_EQ(count("transactions"), rows);
  EXPECT_EQ(count("transaction_items"), lines);
  // Two units left the stock once: 20 - 2 = 18. A replay that sold again would leave 16.
  EXPECT_EQ(stockOf(cola), 18);
}

// A key found on a row that is not a sale can't be answered with a sale, so the call fails instead
// of returning the return.
TEST_F(PosSale, aKeyHeldByAReturnFailsTheSaleAndLeavesNothing) {
  sync([&](AppDatabase& d) {
    TransactionsCompanion r = TransactionsCompanion::insert(testing::newId(), QStringLiteral("return"), -100,
                                                            QStringLiteral("card"), employee, now(), now());
    r.idempotencyKey = QStringLiteral("taken");
    d.transactions().insert(r);
  });
  ProcessSaleParams p = cart({line(cola, 1, 1000)}, 0);
  p.idempotencyKey = QStringLiteral("taken");
  EXPECT_EQ(codeOf(repository->processSale(p)), "SALE_PROCESSING_FAILED");
  // The one row is the return inserted above.
  EXPECT_EQ(count("transactions"), 1);
  EXPECT_EQ(stockOf(cola), 20);
}

// Which sales need an open cash shift.
struct ShiftCase {
  // Shown by SCOPED_TRACE so that a failed check names its case.
  const char* name;
  PaymentMethodKind method;
  // Amounts of a split payment. The two valid splits add up to the 1010 cart, 600 + 410.
  std::optional<std::vector<TenderPart>> parts;
  // Makes the loop attach the customer and redeem enough points to bring the total to 0.
  bool pointsCoverAll;
  const char* code;  // "" when the sale goes through without a shift
};

// The shift rule follows the cash that changes hands: a cash part inside a mixed payment needs a
// shift, while a cash sale fully covered by points does not. The table also covers parts that
// don't fit the payment method.
TEST_F(PosSale, cashNeedsAnOpenShiftUnlessPointsPayTheWholeTotal) {
  const ShiftCase cases[] = {
      {"cash", PaymentMethodKind::cash, std::nullopt, false, "NO_OPEN_SHIFT"},
      {"cash paid by points", PaymentMethodKind::cash, std::nullopt, true, ""},
      {"card", PaymentMethodKind::card, std::nullopt, false, ""},
      {"e-wallet", PaymentMethodKind::eWallet, std::nullopt, false, ""},
      {"card and cash", PaymentMethodKind::mixed,
       std::vector<TenderPart>{{QStringLiteral("card"), 600, std::nullopt}, {QStringLiteral("cash"), 410, std::nullopt}},
       false, "NO_OPEN_SHIFT"},
      {"card and e-wallet", PaymentMethodKind::mixed,
       std::vector<TenderPart>{{QStringLiteral("card"), 600, std::nullopt}, {QStringLiteral("eWallet"), 410, std::nullopt}},
       false, ""},
      {"parts on a card sale", PaymentMethodKind::card,
       std::vector<TenderPart>{{QStringLiteral("card"), 600, std::nullopt}, {QStringLiteral("eWallet"), 410, std::nullopt}},
       false, "TENDER_SPLIT_INVALID"},
      {"mixed without parts", PaymentMethodKind::mixed, std::nullopt, false, "MIXED_TENDERS_REQUIRED"},
  };
  const QString customer = seedCustomer();
  // A large balance, so the case paid by points can't fail for lack of them.
  enableLoyalty(customer, 1000);
  for (const ShiftCase& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessSaleParams p = cart({line(cola, 1, 1010)}, 0, c.method);
    p.tenderParts = c.parts;
    if (c.pointsCoverAll) {
      p.customerId = customer;
      p.redeemPoints = 10;
      // Ten points are worth 1000, which would leave 10 of the 1010 cart to pay in cash. The line
      // and both amounts are therefore replaced with 1000.
      p.items = {line(cola, 1, 1000)};
      p.subtotal = p.total = 1000;
    }
    const Result<Sale> r = repository->processSale(p).result();
    // Success is turned into an empty string, so one comparison covers both outcomes.
    EXPECT_EQ(r.isFailure() ? r.failure().code() : QString(), QString::fromLatin1(c.code));
    if (r.isOk()) {
      // No shift is open during the loop, so a sale that goes through must be stored without one.
      EXPECT_EQ(rowsWhere("WHERE id = ?", {r.value().id}).at(0).shiftId, std::nullopt);
    }
  }
  // A cash sale of 0 without points still needs a shift.
  EXPECT_EQ(codeOf(repository->processSale(cart({line(cola, 1, 0)}, 0, PaymentMethodKind::cash))), "NO_OPEN_SHIFT");

  // With a shift open, every sale records it.
  const QString shift = openShift();
  const Sale card = ok(repository->processSale(cart({line(cola, 1, 1000)}, 0)));
  EXPECT_EQ(rowsWhere("WHERE id = ?", {card.id}).at(0).shiftId, shift);
  ProcessSaleParams mixed = cart({line(cola, 1, 1010)}, 0, PaymentMethodKind::mixed);
  // The third field is the cash handed over. For a part of 410 paid with 500, the stored change
  // must be 90.
  mixed.tenderParts = std::vector<TenderPart>{{QStringLiteral("card"), 600, std::nullopt}, {QStringLiteral("cash"), 410, 500}};
  const Sale split = ok(repository->processSale(mixed));
  const auto tenders = sync([&](AppDatabase& d) { return d.transactionTendersDao().forTransaction(split.id); });
  ASSERT_EQ(tenders.size(), 2u);
  // Ordinals count from 0 in the order the parts were sent, so the cash part is 1.
  EXPECT_EQ(tenders[1].ordinal, 1);
  EXPECT_EQ(tenders[1].change, std::optional<int64_t>(90));
}

// The accepted cart comes to 1500 + 210 = 1710, and one piastre more is refused. No tolerance is
// given for rounding.
TEST_F(PosSale, theTotalMustBeTheLinesPlusTheTax) {
  ProcessSaleParams p = cart({line(cola, 1, 1000), line(chips, 1, 500)}, 210);
  EXPECT_EQ(codeOf(repository->processSale(p)), "");
  p.total = 1711;
  EXPECT_EQ(codeOf(repository->processSale(p)), "SALE_TOTAL_MISMATCH");
  // The sum itself agrees here, 0 + 1 = 1. It is refused because tax is charged on lines that are
  // all worth 0.
  ProcessSaleParams zero = cart({line(cola, 1, 0), line(chips, 1, 0)}, 1);
  EXPECT_EQ(codeOf(repository->processSale(zero)), "SALE_TOTAL_MISMATCH");
}

// The bad lines are a quantity of zero, a negative quantity, a total that is not quantity times
// price (2 * 1000 against 1500), and a negative price whose product does agree with its total.
TEST_F(PosSale, linesThatCannotBeStoredAsSentAreRefusedBeforeTheDatabase) {
  ProcessSale useCase(repository);
  const struct {
    SaleItem item;
    const char* message;
  } cases[] = {
      {line(cola, 0, 1000), "كمية البند يجب أن تكون أكبر من صفر"},
      {line(cola, -1, 1000), "كمية البند يجب أن تكون أكبر من صفر"},
      {SaleItem{std::nullopt, std::nullopt, cola, QStringLiteral("كولا"), 2, 1000, 1500, 0, 0}, "بيانات بند البيع غير متسقة"},
      {SaleItem{std::nullopt, std::nullopt, cola, QStringLiteral("كولا"), 1, -500, -500, 0, 0}, "بيانات بند البيع غير متسقة"},
  };
  for (const auto& c : cases) {
    ProcessSaleParams p = cart({c.item}, 0);
    // Negative line totals are raised to 0 in the cart's own amounts, so the refusal comes from
    // the line and not from the check on negative amounts.
    p.subtotal = p.total = std::max<int64_t>(c.item.total, 0);
    const Result<Sale> r = useCase.call(p).result();
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure().message(), QString::fromUtf8(c.message));
    // The repository itself refuses them too.
    EXPECT_EQ(failureOf(repository->processSale(p)), QStringLiteral("VALIDATION_ERROR: ") + QString::fromUtf8(c.message));
  }
  EXPECT_EQ(count("transactions"), 0);
}

// The use case's and the repository's own refusals, in their order; none of them writes.
TEST_F(PosSale, emptyOrNegativeCartsAndABlankEmployeeAreRefusedByTheirOwnLayer) {
  ProcessSale useCase(repository);
  const struct {
    const char* name;
    std::function<void(ProcessSaleParams&)> change;
    const char* byUseCase;
    const char* byRepository;
  } cases[] = {
      {"no items", [](ProcessSaleParams& p) { p.items.clear(); },
       "VALIDATION_ERROR: لا يمكن إتمام عملية بيع بدون منتجات", "EMPTY_CART: لا يمكن إتمام البيع بدون منتجات في السلة"},
      {"negative total", [](ProcessSaleParams& p) { p.total = -1; }, "VALIDATION_ERROR: المبالغ يجب أن تكون موجبة",
       "NEGATIVE_VALUES: القيم المالية للبيع لا يمكن أن تكون سالبة"},
      {"negative tax",
       [](ProcessSaleParams& p) {
         p.tax = -1;
         // Lowered together with the tax, 1000 - 1 = 999, so the sum still agrees and the sign of
         // the tax is the only thing wrong.
         p.total = p.subtotal - 1;
       },
       "VALIDATION_ERROR: الخصم والضريبة يجب أن تكونا موجبين", "NEGATIVE_VALUES: القيم المالية للبيع لا يمكن أن تكون سالبة"},
      {"total off the sum", [](ProcessSaleParams& p) { p.total += 1; }, "VALIDATION_ERROR: خطأ في حساب المجموع الكلي",
       "SALE_TOTAL_MISMATCH: المبلغ لا يطابق مجموع البنود بعد الخصم والضريبة"},
      {"blank employee", [](ProcessSaleParams& p) { p.employeeId = QStringLiteral("  "); },
       "EMPTY_EMPLOYEE_ID: يجب تحديد معرف الموظف لإتمام البيع", "EMPTY_EMPLOYEE_ID: يجب تحديد معرف الموظف لإتمام البيع"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts from a valid cart of 1000 + 140 = 1140 each time, so each case breaks it in one way.
    ProcessSaleParams p = cart({line(cola, 1, 1000)}, 140);
    c.change(p);
    // The use case and the repository are called separately with the same cart, since their codes
    // and messages differ for most cases. The repository has to hold its own rules even when it is
    // called directly.
    EXPECT_EQ(failureOf(useCase.call(p)), QString::fromUtf8(c.byUseCase));
    EXPECT_EQ(failureOf(repository->processSale(p)), QString::fromUtf8(c.byRepository));
  }
  // Neither count can be negative, so a sum of 0 proves both are 0.
  EXPECT_EQ(count("transactions") + count("audit_logs", "action = 'process_sale'"), 0);
  EXPECT_EQ(stockOf(cola), 20);
}

// A sale is all or nothing: the good cola line must not be stored or taken from stock when the
// chips line fails.
TEST_F(PosSale, aMissingProductOrShortStockFailsTheWholeSale) {
  // Products are deleted by a flag. The row is still there, yet the sale must treat it as not
  // found.
  sync([&](AppDatabase& d) { d.execute("UPDATE products SET is_deleted = 1 WHERE id = ?", {chips}); });
  EXPECT_EQ(failureOf(repository->processSale(cart({line(cola, 1, 1000), line(chips, 1, 500)}, 0))),
            QStringLiteral("NOT_FOUND: المنتج غير موجود"));
  // One more than the 20 units in stock.
  EXPECT_EQ(codeOf(repository->processSale(cart({line(cola, 21, 1000)}, 0))), "MWA_INSUFFICIENT_STOCK");
  EXPECT_EQ(count("transactions"), 0);
  EXPECT_EQ(count("transaction_items"), 0);
  EXPECT_EQ(count("audit_logs", "action = 'process_sale'"), 0);
  EXPECT_EQ(stockOf(cola), 20);
}

// With a session, onAccount means the session's tab: the row gets its own type and payment method,
// no due date, and no customer is asked for. A paused session still counts as running, a completed
// one does not.
TEST_F(PosSale, aSessionChargeGoesOnTheTabOfARunningSession) {
  const QString paused = seedSession(QStringLiteral("paused"));
  ProcessSaleParams p = cart({line(cola, 1, 1000)}, 0, PaymentMethodKind::onAccount);
  p.sessionId = paused;
  const Sale sale = ok(repository->processSale(p));
  const auto row = rowsWhere("WHERE id = ?", {sale.id}).at(0);
  EXPECT_EQ(row.type, "session_charge");
  EXPECT_EQ(row.paymentMethod, "session_tab");
  EXPECT_EQ(row.dueAt, std::nullopt);
  const auto audit = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE entity_id = ?", {sale.id}); });
  ASSERT_TRUE(audit.has_value());
  const OrderedJson value = *parseJson(*audit->newValue);
  EXPECT_EQ(value["billing"], "session_tab");
  EXPECT_EQ(value["payment_method"], "session_tab");
  EXPECT_EQ(value["session_id"], paused.toStdString());

  // Replayed, a session charge reads back as cash.
  p.idempotencyKey = QStringLiteral("tab-1");
  const Sale keyed = ok(repository->processSale(p));
  // The stored text "session_tab" is not a payment method of its own, so reading it back falls to
  // cash. Only the first answer keeps the onAccount that was sent.
  EXPECT_EQ(ok(repository->processSale(p)).paymentMethod, PaymentMethodKind::cash);
  EXPECT_EQ(keyed.paymentMethod, PaymentMethodKind::onAccount);

  // Must be cleared: with the key still set, the next call would be answered with the stored sale
  // and never reach the session check.
  p.idempotencyKey.reset();
  p.sessionId = seedSession(QStringLiteral("completed"));
  EXPECT_EQ(codeOf(repository->processSale(p)), "SESSION_NOT_OPEN");
  p.sessionId = paused;
  // Points can't be spent while charging to a tab, even on a session that accepts the charge.
  p.redeemPoints = 3;
  EXPECT_EQ(codeOf(repository->processSale(p)), "LOYALTY_REDEEM_AT_SETTLEMENT");
}

// An active account whose own overrides take createSale away may still sell, but not redeem.
TEST_F(PosSale, redeemingNeedsTheCreateSaleRight) {
  const QString customer = seedCustomer();
  enableLoyalty(customer, 10);
  // A row with granted = 0 takes away a right the role would otherwise give.
  sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, 'createSale', 0)", {employee});
  ProcessSaleParams p = cart({line(cola, 1, 1000)}, 0);
  p.customerId = customer;
  p.redeemPoints = 2;
  EXPECT_EQ(codeOf(repository->processSale(p)), "PERMISSION_DENIED");
  EXPECT_EQ(count("transactions"), 0);
  EXPECT_EQ(count("loyalty_entries", "kind = 'redeem'"), 0);
  EXPECT_EQ(stockOf(cola), 20);

  // The same cart without points goes through, which shows that the refusal came from the
  // redeeming alone.
  p.redeemPoints = 0;
  EXPECT_EQ(codeOf(repository->processSale(p)), "");
}

// The account is read at the sale: one deactivated or deleted from another connection after it
// signed in sells nothing more, and the refusal is reported so that its session ends.
TEST_F(PosSale, anAccountDeactivatedOrDeletedFromAnotherConnectionSellsNothingAndIsReported) {
  // Ties the connection to this test: AccountRevocations is a shared instance that outlives it,
  // and destroying the receiver disconnects the lambda.
  QObject receiver;
  // A direct connection runs the lambda on whichever thread emits the signal, so the list needs a
  // lock.
  std::mutex mutex;
  QStringList revoked;
  QObject::connect(&AccountRevocations::instance(), &AccountRevocations::revoked, &receiver,
                   [&](const QString& id, bool) {
                     std::lock_guard lock(mutex);
                     revoked << id;
                   },
                   Qt::DirectConnection);
  const struct {
    const char* name;
    std::string change;
  } cases[] = {{"deactivated", "UPDATE users SET is_active = 0 WHERE username = 'cashier'"},
               {"deleted", "UPDATE users SET is_active = 1, is_deleted = 1 WHERE username = 'cashier'"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the previous case, so each starts with a working account. The sale that follows
    // proves it can sell before the change is made.
    testing::executeOnFile(folder.databasePath(), "UPDATE users SET is_active = 1, is_deleted = 0 WHERE username = 'cashier'");
    const ProcessSaleParams p = cart({line(cola, 1, 1000)}, 0);
    ok(repository->processSale(p));
    const int64_t sales = count("transactions");
    const int64_t audits = count("audit_logs");
    testing::executeOnFile(folder.databasePath(), c.change);
    // The repository is the same one that sold a moment ago, so a right remembered from that sale
    // would wrongly let this one through.
    EXPECT_EQ(codeOf(repository->processSale(p)), "PERMISSION_DENIED");
    EXPECT_EQ(count("transactions"), sales);
    EXPECT_EQ(count("audit_logs"), audits);
    // Held only to the end of this round, so the next round's signal can take the lock again.
    std::lock_guard lock(mutex);
    // One refused sale must report the account exactly once. The list is then cleared for the next
    // case.
    EXPECT_EQ(revoked.count(employee), 1);
    revoked.clear();
  }
}

TEST_F(PosSale, onAccountPassesTheCreditGuardAndFallsDueByTheTerms) {
  // Credit is allowed up to 1500 piastres, with payment due after 10 days.
  const QString customer = seedCustomer(true, 1500, 10);
  ProcessSaleParams p = cart({line(cola, 1, 1000)}, 0, PaymentMethodKind::onAccount);
  p.customerId = customer;
  const Sale sale = ok(repository->processSale(p));
  const auto row = rowsWhere("WHERE id = ?", {sale.id}).at(0);
  EXPECT_EQ(row.paymentMethod, "on_account");
  ASSERT_TRUE(row.dueAt.has_value());
  EXPECT_EQ(row.dueAt->toLocal().toQDateTime().date(), now().toQDateTime().date().addDays(10));
  EXPECT_EQ(count("loyalty_entries"), 0);
  // The first 1000 fits the limit, but a second would bring the debt to 2000, above 1500.
  EXPECT_EQ(codeOf(repository->processSale(p)), "CREDIT_LIMIT_EXCEEDED");
  p.customerId.reset();
  EXPECT_EQ(codeOf(repository->processSale(p)), "CREDIT_CUSTOMER_REQUIRED");
}

TEST_F(PosSale, storedSalesReadBackAndTheHistoryListsOnlySales) {
  const Sale older = ok(repository->processSale(cart({line(cola, 1, 1000)}, 0)));
  // Separates the two sales in time, so the newest-first order checked below is well defined.
  clock->advanceSeconds(60);
  const Sale newer = ok(repository->processSale(cart({line(chips, 2, 500)}, 140)));
  // A return inside the queried period, to show that the history filters by type and not only by
  // time.
  sync([&](AppDatabase& d) {
    d.transactions().insert(TransactionsCompanion::insert(testing::newId(), QStringLiteral("return"), -500,
                                                          QStringLiteral("card"), employee, now(), now()));
  });
  const std::vector<Sale> history = ok(repository->getSalesHistory(now().addSeconds(-3600), now()));
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[0].id, newer.id);
  EXPECT_EQ(history[1].id, older.id);
  EXPECT_EQ(history[0].items, newer.items);
  // The subtotal is read back before tax: 2 * 500 = 1000, with the 140 tax bringing the total to
  // 1140.
  EXPECT_EQ(history[0].subtotal, 1000);
  EXPECT_EQ(history[0].total, 1140);

  EXPECT_EQ(ok(repository->getSaleById(older.id)).items, older.items);
  const QString returnId = rowsWhere("WHERE type = 'return'").at(0).id;
  // The id exists, but a return is not a sale, so it is reported as not found.
  EXPECT_EQ(codeOf(repository->getSaleById(returnId)), "SALE_NOT_FOUND");
  EXPECT_EQ(failureOf(GetSaleById(repository).call(QStringLiteral("   "))), "VALIDATION_ERROR: رقم الفاتورة مطلوب");
}

// Two readers with different rules. Reading a stored text is case-sensitive and falls back to cash
// for anything it doesn't know. parsePaymentMethod ignores case and gives nullopt instead, so its
// callers can tell an unknown text from cash.
TEST(PaymentMethodReading, unknownStoredTextsReadAsCash) {
  EXPECT_EQ(paymentMethodFromStored(QStringLiteral("session_tab")), PaymentMethodKind::cash);
  EXPECT_EQ(paymentMethodFromStored(QStringLiteral("EWALLET")), PaymentMethodKind::cash);
  EXPECT_EQ(paymentMethodFromStored(QStringLiteral("on_account")), PaymentMethodKind::onAccount);
  EXPECT_EQ(parsePaymentMethod(QStringLiteral("EWALLET")), std::optional(PaymentMethodKind::eWallet));
  EXPECT_EQ(parsePaymentMethod(QStringLiteral("Cash")), std::optional(PaymentMethodKind::cash));
  EXPECT_EQ(parsePaymentMethod(QStringLiteral("ON_ACCOUNT")), std::optional(PaymentMethodKind::onAccount));
  EXPECT_EQ(parsePaymentMethod(QStringLiteral("session_tab")), std::nullopt);
}

}  // namespace
}  // namespace orvanta
