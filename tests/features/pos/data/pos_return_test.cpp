/*
 * Checks product returns from the request to the stored rows: who may return, which sold lines and
 * quantities are accepted, how much goes back and by which payment method. Sales are mostly seeded
 * straight into the tables, then returned or quoted through the repository, with the use case in
 * front where its own checks matter. Refunds are stored as negative amounts and quantities, while
 * the answers carry positive totals. A request id makes a return repeatable, and refunds that pay
 * out cash need an open shift first.
 */
#include "core/database/tables/audit_logs_table.h"
#include "core/database/transaction_kinds.h"
#include "core/utils/ordered_json.h"
#include "features/pos/domain/usecases/pos_usecases.h"

#include "features/pos/pos_fixture.h"
#include "support/actor_table.h"
#include "support/seeded_users.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvanta {
namespace {

// One stored sale line.
struct SoldLine {
  // Left empty, the id is filled in by seedSale, which does not hand it back; a test that names
  // the line in a return has to choose the id itself.
  QString id;
  QString productId;
  int64_t quantity = 1;
  int64_t unitPrice = 0;
  // Discount, tax and cost belong to the whole line, not to one unit, so a partial return has to
  // take a share of each.
  int64_t discount = 0;
  int64_t tax = 0;
  // Without a cost and basis the line can still be refunded, but its units do not go back into
  // stock.
  std::optional<int64_t> cost = std::nullopt;
  std::optional<QString> basis = std::nullopt;
};

class PosReturn : public testing::PosFixture {
 protected:
  void SetUp() override {
    PosFixture::SetUp();
    cola = seedProduct(QStringLiteral("كولا"), 1000, 10, 6000);
  }

  // A stored sale written straight into the tables (the sale write is tested on its own).
  QString seedSale(const QString& method, std::vector<SoldLine> lines, std::optional<int64_t> amount = std::nullopt,
                   const std::optional<QString>& customerId = std::nullopt,
                   const std::vector<TenderPart>& tenders = {}, std::optional<DateTime> at = std::nullopt) {
    // Stock is not touched here: after seeding a sale of 3 units cola still stands at 10, and
    // returning all of them brings it to 13.
    const QString id = testing::newId();
    const DateTime when = at.value_or(now());
    int64_t total = 0;
    int64_t discount = 0;
    int64_t tax = 0;
    for (const SoldLine& l : lines) {
      // For 3 units at 1000 with discount 100 and tax 139 this gives 3000 - 100 + 139 = 3039. An
      // explicit amount replaces the sum on the transaction row but leaves the lines as they are.
      total += l.quantity * l.unitPrice - l.discount + l.tax;
      discount += l.discount;
      tax += l.tax;
    }
    sync([&](AppDatabase& d) {
      TransactionsCompanion row = TransactionsCompanion::insert(id, QStringLiteral("sale"), amount.value_or(total), method,
                                                                employee, when, when);
      row.discount = discount;
      row.tax = tax;
      row.customerId = customerId;
      d.transactions().insert(row);
      for (SoldLine& l : lines) {
        if (l.id.isEmpty()) l.id = testing::newId();
        TransactionItemsCompanion item = TransactionItemsCompanion::insert(
            l.id, id, l.productId, QStringLiteral("كولا"), l.quantity, l.unitPrice, l.quantity * l.unitPrice, when);
        item.discount = l.discount;
        item.tax = l.tax;
        item.totalCostSnapshot = l.cost;
        item.costBasis = l.basis;
        d.transactionItems().insert(item);
      }
      if (!tenders.empty()) d.transactionTendersDao().insertParts(id, tenders, when);
    });
    return id;
  }

  // Builds a request that is valid for the administrator, so a test changes just the field it is
  // about. Without a request id the return is stored with no idempotency key, and sending the same
  // request again makes another return.
  ProcessReturnParams request(const QString& saleId, std::vector<SaleItem> items,
                              std::optional<QString> requestId = std::nullopt) {
    ProcessReturnParams p;
    p.originalSaleId = saleId;
    p.items = std::move(items);
    p.reason = QStringLiteral("تالف");
    p.employeeId = admin;
    p.saleDate = now();
    p.requestId = std::move(requestId);
    return p;
  }

  // The line id may be left out while the sale has one line of the product; with two such lines
  // the request is refused as ambiguous.
  static SaleItem back(const QString& productId, int64_t quantity, std::optional<QString> lineId = std::nullopt) {
    SaleItem item;
    item.productId = productId;
    item.quantity = quantity;
    item.originalItemId = std::move(lineId);
    return item;
  }

  ProcessedReturn returned(const ProcessReturnParams& p, bool allowEmployees = false) {
    return ok(repository->processReturn(p, allowEmployees));
  }

  QString cola;
};

// The use case's and the repository's own refusals, in their order; none of them writes.
TEST_F(PosReturn, incompleteRequestsAreRefusedByTheirOwnLayer) {
  const QString sale = seedSale("card", {{QString(), cola, 2, 1000}});
  ProcessReturn useCase(repository, [] { return false; }, clock);
  const struct {
    const char* name;
    // Each change spoils one field of an otherwise valid request. The first two cases are refused
    // with different codes by the two layers, so both expected texts are kept.
    std::function<void(ProcessReturnParams&)> change;
    const char* byUseCase;
    const char* byRepository;
  } cases[] = {
      {"no items", [](ProcessReturnParams& p) { p.items.clear(); },
       "VALIDATION_ERROR: لا يمكن إتمام عملية إرجاع بدون منتجات", "EMPTY_RETURN_ITEMS: لا يمكن إتمام الإرجاع بدون منتجات محددة"},
      {"blank reason", [](ProcessReturnParams& p) { p.reason = QStringLiteral("   "); },
       "VALIDATION_ERROR: يجب تحديد سبب الإرجاع", "EMPTY_RETURN_REASON: يجب تحديد سبب الإرجاع"},
      {"blank sale id", [](ProcessReturnParams& p) { p.originalSaleId = QStringLiteral(" "); },
       "EMPTY_SALE_ID: يجب تحديد معرف الفاتورة الأصلية لإتمام الإرجاع",
       "EMPTY_SALE_ID: يجب تحديد معرف الفاتورة الأصلية لإتمام الإرجاع"},
      {"blank employee", [](ProcessReturnParams& p) { p.employeeId = QString(); },
       "EMPTY_EMPLOYEE_ID: يجب تحديد معرف الموظف لإتمام الإرجاع", "EMPTY_EMPLOYEE_ID: يجب تحديد معرف الموظف لإتمام الإرجاع"},
      {"another row", [](ProcessReturnParams& p) { p.originalSaleId = testing::newId(); },
       "ORIGINAL_SALE_NOT_FOUND: الفاتورة الأصلية غير موجودة", "ORIGINAL_SALE_NOT_FOUND: الفاتورة الأصلية غير موجودة"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ProcessReturnParams p = request(sale, {back(cola, 1)});
    c.change(p);
    EXPECT_EQ(failureOf(useCase.call(p)), QString::fromUtf8(c.byUseCase));
    // The repository is called directly with the same request, which shows that it refuses on its
    // own and does not depend on the use case having run.
    EXPECT_EQ(failureOf(repository->processReturn(p, false)), QString::fromUtf8(c.byRepository));
  }
  EXPECT_EQ(count("transactions", "type = 'return'") + count("audit_logs", "action = 'process_return'"), 0);
  EXPECT_EQ(stockOf(cola), 10);
}

TEST_F(PosReturn, partialReturnsGiveBackExactlyTheLinesDiscountTaxAndCost) {
  const QString line = testing::newId();
  // The first unit takes 100 / 3 = 33 of the discount and 139 / 3 = 46 of the tax, giving 1000 -
  // 33 + 46 = 1013. The other two take what remains, 67 and 93, giving 2026, so both refunds add
  // up to the 3039 paid.
  const QString sale = seedSale("cash", {{line, cola, 3, 1000, 100, 139, 1800, QStringLiteral("moving_weighted_average_verified")}});
  openShift();
  const ProcessedReturn first = returned(request(sale, {back(cola, 1)}));
  EXPECT_EQ(first.sale.total, 1013);
  EXPECT_EQ(first.sale.discount, 33);
  EXPECT_EQ(first.sale.tax, 46);
  const ProcessedReturn rest = returned(request(sale, {back(cola, 2, line)}));
  EXPECT_EQ(rest.sale.total, 2026);
  EXPECT_EQ(rest.sale.discount, 67);
  EXPECT_EQ(rest.sale.tax, 93);
  EXPECT_TRUE(rest.unrestockedProducts.empty());
  EXPECT_EQ(stockOf(cola), 13);

  // The amounts are negative, so descending order puts the smaller refund, -1013, before -2026.
  const auto rows = rowsWhere("WHERE type = 'return' ORDER BY amount DESC");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].amount, -1013);
  EXPECT_EQ(rows[0].paymentMethod, "cash");
  EXPECT_EQ(rows[0].idempotencyKey, std::nullopt);
  const int64_t cost = sync([&](AppDatabase& d) {
    // Return lines store their cost as negative and point to the sold line; the shares of both
    // returns have to cancel its 1800 exactly.
    return d.selectOne("SELECT SUM(total_cost_snapshot) FROM transaction_items WHERE original_item_id = ?", {line})->at(0).toInt();
  });
  EXPECT_EQ(cost, -1800);
  EXPECT_EQ(count("audit_logs", "action = 'process_return'"), 2);
  // All 3 units are back by now, so even a quote for one more is refused. The first 21 characters
  // are the code without its message.
  EXPECT_EQ(failureOf(repository->quoteReturn({back(cola, 1)}, sale)).left(21), "EXCEEDED_RETURN_LIMIT");

  // All three units at once.
  const QString whole = seedSale("card", {{QString(), cola, 3, 1000, 100, 139}});
  // The parts list stays empty because the sale was paid by a single method; a mixed sale fills
  // it.
  EXPECT_EQ(ok(repository->quoteReturn({back(cola, 3)}, whole)), (ReturnQuote{3039, {}}));
}

// Half of a sale that earned 15 points and spent 5 comes back: 7 earned points are taken back
// and 2 spent ones given back, each under the return's key; the audit row names the refund.
TEST_F(PosReturn, aReturnCorrectsThePointsTheSaleEarnedAndSpent) {
  const QString customer = seedCustomer();
  enableLoyalty(customer, 10);
  ProcessSaleParams p = cart({line(cola, 2, 1000)}, 0);
  p.customerId = customer;
  p.redeemPoints = 5;
  const Sale sale = ok(repository->processSale(p));
  // The 5 redeemed points took 500 off the 2000, so 1500 was paid and half of the sale refunds
  // 750.
  ASSERT_EQ(sale.total, 1500);
  ASSERT_EQ(count("loyalty_entries", "kind = 'earn' AND points = 15"), 1);

  const ProcessedReturn r = returned(request(sale.id, {back(cola, 1)}));
  EXPECT_EQ(r.sale.total, 750);
  // Sums the points of one kind under the key built from that kind and the return id; COALESCE
  // turns a missing entry into 0, so it fails the comparison instead of the read. Halves are
  // rounded towards zero: 15 / 2 gives 7 and 5 / 2 gives 2.
  const auto points = [&](const char* kind) {
    return sync([&](AppDatabase& d) {
      return d.selectOne("SELECT COALESCE(SUM(points), 0) FROM loyalty_entries WHERE kind = ? AND idempotency_key = ?",
                         {QString::fromLatin1(kind), QStringLiteral("loyalty-") + kind + ":" + r.sale.id})
          ->at(0)
          .toInt();
    });
  };
  EXPECT_EQ(points("reverse"), -7);
  EXPECT_EQ(points("restore"), 2);

  const auto audit = sync([&](AppDatabase& d) { return d.auditLogs().lookup("WHERE entity_id = ?", {r.sale.id}); });
  ASSERT_TRUE(audit.has_value());
  EXPECT_EQ(audit->action, "process_return");
  // The JSON is compared as text, so the order of its keys is part of the check, and the amount is
  // positive although the transaction row holds it as negative.
  EXPECT_EQ(audit->newValue, QStringLiteral(R"({"return_id":"%1","original_sale_id":"%2","amount":750,"reason":"تالف",)"
                                            R"("items_count":1})")
                                 .arg(r.sale.id, sale.id));
}

TEST_F(PosReturn, requestedItemsResolveToSoldLinesWithinEveryCap) {
  const QString a = QStringLiteral("00000000-0000-4000-8000-00000000000a");
  const QString b = QStringLiteral("00000000-0000-4000-8000-00000000000b");
  // Line b is seeded before line a so that insertion order and id order differ. Filling by id
  // leaves 0 units on a and 4 - 2 = 2 on b; filling by insertion would leave 2 on a and none on b.
  const QString sale = seedSale("card", {{b, cola, 4, 100}, {a, cola, 3, 100}});
  // An earlier return of 5 units that named no line: 3 go to line a, 2 to line b.
  sync([&](AppDatabase& d) {
    const QString earlier = testing::newId();
    TransactionsCompanion r = TransactionsCompanion::insert(earlier, QStringLiteral("return"), -500, QStringLiteral("card"),
                                                            employee, now(), now());
    r.originalSaleId = sale;
    d.transactions().insert(r);
    d.transactionItems().insert(TransactionItemsCompanion::insert(testing::newId(), earlier, cola, QStringLiteral("كولا"), -5,
                                                                  100, -500, now()));
  });
  const struct {
    const char* name;
    // Items naming the same line are added up before the limit applies: 1 + 2 exceeds the 2 left
    // on b, while 1 + 1 fits and refunds 2 * 100 = 200.
    std::vector<SaleItem> items;
    const char* outcome;  // code, or the refund
  } cases[] = {
      {"no line named, two lines of the product", {back(cola, 1)}, "ORIGINAL_LINE_NOT_FOUND"},
      {"a line of another sale", {back(cola, 1, testing::newId())}, "ORIGINAL_LINE_NOT_FOUND"},
      {"quantity 0", {back(cola, 0, b)}, "EXCEEDED_RETURN_LIMIT"},
      {"line a is already back", {back(cola, 1, a)}, "EXCEEDED_RETURN_LIMIT"},
      {"two items on line b add up to 3", {back(cola, 1, b), back(cola, 2, b)}, "EXCEEDED_RETURN_LIMIT"},
      {"two items on line b within what is left", {back(cola, 1, b), back(cola, 1, b)}, "200"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<ReturnQuote> r = repository->quoteReturn(c.items, sale).result();
    EXPECT_EQ(r.isFailure() ? r.failure().code() : QString::number(r.value().refundAmount), QString::fromLatin1(c.outcome));
  }
}

TEST_F(PosReturn, aMixedSaleIsRefundedPerTenderPart) {
  const std::vector<TenderPart> tenders{{QStringLiteral("card"), 600, std::nullopt}, {QStringLiteral("cash"), 400, std::nullopt}};
  const QString sale = seedSale("mixed", {{QString(), cola, 10, 100}}, 1000, std::nullopt, tenders);

  // A refund of a mixed sale has to say which tender parts it goes back to; without an allocation
  // it is refused.
  EXPECT_EQ(codeOf(repository->processReturn(request(sale, {back(cola, 5)}), false)), "REFUND_ALLOCATION_INVALID");

  ProcessReturnParams card = request(sale, {back(cola, 5)}, QStringLiteral("r-1"));
  // An entry is an amount followed by the index of the tender part, so this puts the whole 500 on
  // part 0, the card.
  card.allocation = std::vector<RefundAllocationEntry>{{500, 0}};
  const ProcessedReturn first = returned(card);
  auto rows = rowsWhere("WHERE type = 'return'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, first.sale.id);
  EXPECT_EQ(rows[0].amount, -500);
  EXPECT_EQ(rows[0].paymentMethod, "card");
  // The key ends in the index of the tender part, which keeps the rows of one split request apart.
  // A refund that goes to the card alone is tied to no shift.
  EXPECT_EQ(rows[0].idempotencyKey, QStringLiteral("pos-return:") + sale + ":r-1:t0");
  EXPECT_EQ(rows[0].shiftId, std::nullopt);
  // Replayed: the same return.
  EXPECT_EQ(returned(card).sale, first.sale);
  EXPECT_EQ(count("transactions", "type = 'return'"), 1);

  // Each part shows its index, method, amount paid and amount already refunded, so the card has
  // 600 - 500 = 100 left and the cash part its full 400.
  EXPECT_EQ(ok(repository->quoteReturn({back(cola, 3)}, sale)),
            (ReturnQuote{300, {{0, "card", 600, 500}, {1, "cash", 400, 0}}}));

  ProcessReturnParams split = request(sale, {back(cola, 3)}, QStringLiteral("r-2"));
  // The card takes exactly the 100 it has left and cash the other 200 of the 300.
  split.allocation = std::vector<RefundAllocationEntry>{{100, 0}, {200, 1}};
  EXPECT_EQ(codeOf(repository->processReturn(split, false)), "NO_OPEN_SHIFT");
  openShift();
  // The refusal for the missing shift did not use up the request id: the same request succeeds
  // once a shift is open.
  const ProcessedReturn second = returned(split);
  rows = rowsWhere("WHERE type = 'return' AND idempotency_key LIKE '%:r-2:t%' ORDER BY idempotency_key");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].id, second.sale.id);
  EXPECT_EQ(rows[0].amount, -100);
  EXPECT_EQ(rows[1].amount, -200);
  EXPECT_EQ(rows[1].paymentMethod, "cash");
}

TEST_F(PosReturn, anOnAccountReturnFirstReducesTheDebtThenPaysCash) {
  const QString customer = seedCustomer(true, 100000);
  const QString sale = seedSale("on_account", {{QString(), cola, 3, 500}}, 1500, customer);
  // Writes a debt collection row directly, which lowers what the customer owes without going
  // through the collection code.
  auto collect = [&](int64_t amount) {
    sync([&](AppDatabase& d) {
      TransactionsCompanion c = TransactionsCompanion::insert(testing::newId(), QStringLiteral("debt_collection"), amount,
                                                              QStringLiteral("cash"), employee, now(), now());
      c.customerId = customer;
      d.transactions().insert(c);
    });
  };
  collect(600);  // owes 900
  ProcessReturnParams p = request(sale, {back(cola, 3)}, QStringLiteral("r-1"));
  EXPECT_EQ(codeOf(repository->processReturn(p, false)), "NO_OPEN_SHIFT");
  openShift();
  // Of the 1500 refunded, 900 clears the remaining debt and 600 is paid out in cash, which is why
  // the shift had to be open.
  const ProcessedReturn r = returned(p);
  const QString key = QStringLiteral("pos-return:") + sale + ":r-1";
  const auto debt = rowsWhere("WHERE id = ?", {r.sale.id});
  ASSERT_EQ(debt.size(), 1u);
  EXPECT_EQ(debt[0].amount, -900);
  EXPECT_EQ(debt[0].paymentMethod, "on_account");
  EXPECT_EQ(debt[0].idempotencyKey, key);
  // The cash row has an id derived from the return id and no key of its own; the request key sits
  // on the debt row, and a replay has to reach the cash row from there to answer 1500.
  const auto cash = rowsWhere("WHERE id = ?", {returnCompanionId(r.sale.id)});
  ASSERT_EQ(cash.size(), 1u);
  EXPECT_EQ(cash[0].amount, -600);
  EXPECT_EQ(cash[0].paymentMethod, "cash");
  EXPECT_EQ(cash[0].idempotencyKey, std::nullopt);
  // The replay finds both rows.
  EXPECT_EQ(returned(p).sale.total, 1500);
  EXPECT_EQ(count("transactions", "type = 'return'"), 2);

  // Owing nothing: one cash row with the return id and the key.
  const QString paidUp = seedSale("on_account", {{QString(), cola, 3, 500}}, 1500, customer);
  // The first return left the customer owing 0, so after this sale and its full collection there
  // is again no debt to reduce.
  collect(1500);
  const ProcessedReturn second = returned(request(paidUp, {back(cola, 3)}, QStringLiteral("r-2")));
  const auto row = rowsWhere("WHERE id = ?", {second.sale.id}).at(0);
  EXPECT_EQ(row.amount, -1500);
  EXPECT_EQ(row.paymentMethod, "cash");
  EXPECT_EQ(row.idempotencyKey, QStringLiteral("pos-return:") + paidUp + ":r-2");
}

TEST_F(PosReturn, anOnAccountReturnOfNothingStillHasItsTransactionRow) {
  const QString customer = seedCustomer(true, 100000);
  // Two units at price 0 leave nothing to split between debt and cash. One row of amount 0 is
  // still written, since the returned item and the request key need a transaction to belong to; as
  // it is on account, no shift is needed.
  const QString sale = seedSale("on_account", {{QString(), cola, 2, 0}}, 0, customer);
  const ProcessedReturn r = returned(request(sale, {back(cola, 2)}, QStringLiteral("free")));
  const auto rows = rowsWhere("WHERE type = 'return'");
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].id, r.sale.id);
  EXPECT_EQ(rows[0].amount, 0);
  EXPECT_EQ(rows[0].paymentMethod, "on_account");
  EXPECT_EQ(rows[0].idempotencyKey, QStringLiteral("pos-return:") + sale + ":free");
  EXPECT_EQ(count("transaction_items", "transaction_id = '" + r.sale.id.toStdString() + "'"), 1);
}

TEST_F(PosReturn, theSevenDayWindowIsCheckedAfterTheReplay) {
  const DateTime sold = now();
  const QString sale = seedSale("card", {{QString(), cola, 4, 100}});
  // Exactly seven days after the sale is still within the window; the one second added further
  // down is what closes it.
  clock->advanceSeconds(7 * 24 * 3600);
  ProcessReturnParams p = request(sale, {back(cola, 1)}, QStringLiteral("week"));
  // request() stamps the current, already advanced time, so the real sale date has to be put back
  // for the use case's check.
  p.saleDate = sold;
  const ProcessedReturn onTheDay = returned(p);

  clock->advanceSeconds(1);
  // The use case refuses by the date it is given; the data source by the stored one.
  ProcessReturn useCase(repository, [] { return false; }, clock);
  // This request carries today's date and passes the date check of the use case, so the refusal
  // has to come from the stored date of the sale.
  EXPECT_EQ(failureOf(useCase.call(request(sale, {back(cola, 1)}))).isEmpty(), false);
  EXPECT_EQ(failureOf(useCase.call(p)), "VALIDATION_ERROR: لا يمكن إرجاع فاتورة عمرها أكثر من 7 أيام");
  EXPECT_EQ(codeOf(repository->processReturn(request(sale, {back(cola, 1)}), false)), "RETURN_WINDOW_EXPIRED");
  // A replay of the return made in time still answers it.
  EXPECT_EQ(returned(p).sale.id, onTheDay.sale.id);
}

TEST_F(PosReturn, onlyAnAdministratorOrAnAllowedEmployeeMayReturn) {
  const QString sale = seedSale("card", {{QString(), cola, 4, 100}});
  ProcessReturnParams p = request(sale, {back(cola, 1)});
  p.employeeId = employee;
  EXPECT_EQ(codeOf(repository->processReturn(p, false)), "RETURN_NOT_AUTHORIZED");
  // The request has no request id, so this is a fresh attempt and not a replay of the refused one.
  EXPECT_EQ(codeOf(repository->processReturn(p, true)), "");
  // Deactivating the account is enough to refuse an administrator, even while employees are
  // allowed to return.
  sql("UPDATE users SET is_active = 0 WHERE id = ?", {admin});
  EXPECT_EQ(codeOf(repository->processReturn(request(sale, {back(cola, 1)}), true)), "RETURN_NOT_AUTHORIZED");
}

// An administrator returns while processRefund is his; an employee while employees may return
// and his own overrides do not take it away. Refusals write nothing, not even an audit row.
TEST_F(PosReturn, whoMayReturnIsReadFromTheStoredAccountAndItsOwnOverrides) {
  const testing::ActorTable actors = testing::seedActors(*db, Permission::processRefund);
  const QString withdrawnEmployee = orvanta::testing::seedUser(*db, {QStringLiteral("no-refunds"), QStringLiteral("employee")});
  sql("INSERT INTO user_permission_grants (user_id, permission, granted) VALUES (?, 'processRefund', 0)",
      {withdrawnEmployee});
  std::vector<testing::Actor> rows = actors.rows;
  rows.push_back({"employee with the right withdrawn", withdrawnEmployee, false});
  // Counts the whole table, so a row written by a refused attempt shows up whatever its type or
  // action.
  const auto rowsIn = [&](const char* table) {
    return sync([&](AppDatabase& d) { return d.selectOne(std::string("SELECT COUNT(*) FROM ") + table)->at(0).toInt(); });
  };
  for (const bool employeesMay : {false, true}) {
    for (const testing::Actor& actor : rows) {
      SCOPED_TRACE(std::string(actor.name) + (employeesMay ? ", employees may return" : ""));
      const bool knownEmployee = actor.id == actors.grantedEmployee || actor.id == actors.plainEmployee;
      // An administrator depends on holding the right, whatever the employee setting says. The two
      // known employees depend on that setting alone, and the one whose right was withdrawn is
      // expected to fail in both passes.
      const bool allowed = actor.isAdmin ? actor.holdsRight : knownEmployee && employeesMay;
      // Each attempt gets its own sale, so units returned in an earlier pass cannot cause a
      // refusal for the limit. It is seeded before the counts are taken and so does not disturb
      // them.
      const QString sale = seedSale("card", {{QString(), cola, 4, 100}});
      ProcessReturnParams p = request(sale, {back(cola, 1)});
      p.employeeId = actor.id;
      const int64_t transactions = rowsIn("transactions");
      const int64_t audits = rowsIn("audit_logs");
      // A blank id is refused before the account is read.
      const QString refusal = actor.id.trimmed().isEmpty() ? QStringLiteral("EMPTY_EMPLOYEE_ID")
                                                           : QStringLiteral("RETURN_NOT_AUTHORIZED");
      EXPECT_EQ(codeOf(repository->processReturn(p, employeesMay)), allowed ? QString() : refusal);
      EXPECT_EQ(rowsIn("transactions"), transactions + (allowed ? 1 : 0));
      EXPECT_EQ(rowsIn("audit_logs"), audits + (allowed ? 1 : 0));
    }
  }
}

TEST_F(PosReturn, aLineSoldWithoutAKnownCostIsNamedAndNotRestocked) {
  const QString sale = seedSale("card", {{QString(), cola, 2, 100}});
  const ProcessedReturn r = returned(request(sale, {back(cola, 1)}, QStringLiteral("u")));
  EXPECT_EQ(r.unrestockedProducts, std::vector<QString>{QStringLiteral("كولا")});
  const auto line = sync([&](AppDatabase& d) { return *d.transactionItems().lookup("WHERE transaction_id = ?", {r.sale.id}); });
  EXPECT_EQ(line.totalCostSnapshot, std::nullopt);
  EXPECT_EQ(line.costBasis, std::nullopt);
  EXPECT_EQ(line.quantity, -1);
  // The refund went through, but with no cost to restore at, the unit stays out of stock and the
  // product name is reported so that the caller can tell the user.
  EXPECT_EQ(stockOf(cola), 10);
  // Replayed, the answer still names it.
  EXPECT_EQ(returned(request(sale, {back(cola, 1)}, QStringLiteral("u"))).unrestockedProducts, r.unrestockedProducts);
}

TEST_F(PosReturn, onlyStoredSalesCanBeReturned) {
  const QString charge = testing::newId();
  sync([&](AppDatabase& d) {
    // The row exists but its type is not a sale, so it is answered as if there were no such sale.
    d.transactions().insert(TransactionsCompanion::insert(charge, QStringLiteral("session_charge"), 500,
                                                          QStringLiteral("session_tab"), employee, now(), now()));
  });
  EXPECT_EQ(codeOf(repository->processReturn(request(charge, {back(cola, 1)}), false)), "ORIGINAL_SALE_NOT_FOUND");
  EXPECT_EQ(codeOf(repository->quoteReturn({back(cola, 1)}, charge)), "ORIGINAL_SALE_NOT_FOUND");
  const QString sale = seedSale("cash", {{QString(), cola, 1, 100}});
  EXPECT_EQ(codeOf(repository->processReturn(request(sale, {back(cola, 1)}), false)), "NO_OPEN_SHIFT");
  EXPECT_EQ(count("transactions", "type = 'return'"), 0);
}

TEST_F(PosReturn, aSaleWrittenThroughTheRepositoryComesBackWhole) {
  openShift();
  ProcessSaleParams p = cart({line(cola, 2, 1000)}, 280, PaymentMethodKind::cash);
  const Sale sale = ok(repository->processSale(p));
  // Unlike seeded sales, this one took its 2 units from stock, and the cost stored with the line
  // is what lets the return put them back.
  EXPECT_EQ(stockOf(cola), 8);
  const ProcessedReturn r = returned(request(sale.id, {back(cola, 2, sale.items[0].id)}, QStringLiteral("all")));
  // The 280 charged on top of 2 * 1000 comes back as well, because the whole line is returned.
  EXPECT_EQ(r.sale.total, 2280);
  EXPECT_TRUE(r.unrestockedProducts.empty());
  EXPECT_EQ(stockOf(cola), 10);
  const auto audit = sync([&](AppDatabase& d) { return *d.auditLogs().lookup("WHERE action = 'process_return'"); });
  const OrderedJson value = *parseJson(*audit.newValue);
  EXPECT_EQ(value["amount"], 2280);
  EXPECT_EQ(value["items_count"], 1);
  // The parsed object keeps the order in which the keys were written, so the first one can be
  // checked.
  EXPECT_EQ(value.begin().key(), "return_id");
}

}  // namespace
}  // namespace orvanta
