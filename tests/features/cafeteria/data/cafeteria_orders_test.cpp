/*
 * Runs cafeteria orders through creation, status changes, walk-in sales, session links, tab voids
 * and reads, against the stock, audit, sales and sync records they leave behind. Most tests drive
 * the repository through the fixture's helpers; the creation and void use cases are also called
 * directly for the checks they make on their input. Refusals are mostly tables of cases that
 * compare the failure code and then confirm that nothing was written. Two kinds of order run
 * through it all: a walk-in order is paid by its own sale on completion, while a tab order belongs
 * to a session and writes no sale of its own.
 */
#include "features/cafeteria/data/datasources/cafeteria_local_data_source.h"

#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/security/permission.h"
#include "features/customers/domain/services/approval_scopes.h"

#include "features/cafeteria/data/cafeteria_fixture.h"
#include "support/seeded_users.h"

#include <QUuid>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::await;
using testing::newId;

class CafeteriaOrders : public testing::CafeteriaFixture {
 protected:
  // Stores an explicit grant row with the value false, which takes the permission from this one
  // user whatever the role would give.
  void deny(const QString& userId, Permission permission) {
    sync([&](AppDatabase& d) {
      d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(userId, permissionName(permission), false));
    });
  }
  QString lastAudit(const char* action, const char* column = "new_value") {
    return sync([&](AppDatabase& d) {
      // Newest means the latest created_at, so two rows of one action written at the same clock
      // time have no defined order; a test that reads the second must advance the clock between
      // them. The column name is joined into the text because SQL cannot bind it.
      return d.selectOne(std::string("SELECT ") + column + " FROM audit_logs WHERE action = ? ORDER BY created_at DESC LIMIT 1",
                         {QString::fromLatin1(action)})
          ->at(0)
          .toText();
    });
  }
  std::vector<CafeteriaOrderItemModel> storedLines(const QString& orderId) {
    // Reads the lines from their table rather than from the returned order, to check the cost that
    // was really stored.
    return sync([&](AppDatabase& d) { return d.cafeteriaOrderItemsDao().getItemsByOrderId(orderId); });
  }
};

// ---- Creation ----------------------------------------------------------------------------------

TEST_F(CafeteriaOrders, aWalkInOrderIssuesItsStockAtCostAndAuditsTheNullSession) {
  // The total is 2 x 1500 + 1 x 500 = 3500. Costs come from the stock instead: at 300 a unit the
  // two colas cost 600 and the tea 300, whatever price they sell for.
  const CafeteriaOrder o = order({line(cola, 2, 1500), line(tea, 1, 500)});
  EXPECT_EQ(o.status, OrderStatus::pending);
  EXPECT_EQ(o.total, 3500);
  EXPECT_TRUE(o.isWalkIn());
  EXPECT_EQ(stockOf(cola), 8);
  EXPECT_EQ(stockOf(tea), 9);
  const auto lines = storedLines(o.id);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].productId, cola);
  EXPECT_EQ(lines[0].totalCostSnapshot, 600);
  EXPECT_EQ(lines[1].totalCostSnapshot, 300);
  EXPECT_TRUE(lines[0].costBasis.has_value());
  // The whole JSON text is compared, so the order of its keys counts as well. A missing session is
  // written as the string "null", not as a JSON null.
  EXPECT_EQ(lastAudit("create_cafeteria_order"),
            QStringLiteral(R"({"order_id":"%1","session_id":"null","customer_name":"زائر","total":3500,"items_count":2})")
                .arg(o.id));
  // One entry for the whole order, not one for each of its two lines.
  EXPECT_EQ(syncQueue->queuedCount(), 1);
}

TEST_F(CafeteriaOrders, aRepeatedRequestReturnsTheFirstOrderAndADifferentOneCollides) {
  const Result<CafeteriaOrder> first = create({line(cola, 1, 1500), line(tea, 2, 500)}, std::nullopt,
                                              QStringLiteral("زائر"), QStringLiteral(" req-1 "));
  ASSERT_TRUE(first.isOk());
  const QUuid url = QUuid::fromString(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8"));
  // With a request id the order id is derived, not random: a version 5 UUID in the standard URL
  // namespace over the trimmed key. " req-1 " and "req-1" therefore name the same order, which is
  // how a repeat finds the first one.
  EXPECT_EQ(first.value().id, QUuid::createUuidV5(url, QStringLiteral("cafeteria-order:req-1")).toString(QUuid::WithoutBraces));
  // The order leaves pending before the repeat, so that the repeat can show it returns the present
  // state and not the state at creation.
  ASSERT_TRUE(move(first.value().id, OrderStatus::ready).isOk());

  // The same lines in another order: the stored order as it now is, nothing written.
  const Result<CafeteriaOrder> replay =
      create({line(tea, 2, 500), line(cola, 1, 1500)}, std::nullopt, QStringLiteral("زائر"), QStringLiteral("req-1"));
  ASSERT_TRUE(replay.isOk());
  EXPECT_EQ(replay.value().id, first.value().id);
  EXPECT_EQ(replay.value().status, OrderStatus::ready);
  EXPECT_EQ(stockOf(cola), 9);
  EXPECT_EQ(rows("cafeteria_order_items"), 2);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'create_cafeteria_order'"), 1);

  // Same key, but tea now costs 600 instead of 500. Different content under a used key must fail
  // rather than return an order the caller did not ask for.
  const Result<CafeteriaOrder> other =
      create({line(tea, 2, 600), line(cola, 1, 1500)}, std::nullopt, QStringLiteral("زائر"), QStringLiteral("req-1"));
  ASSERT_TRUE(other.isFailure());
  EXPECT_EQ(other.failure().code(), "REQUEST_ID_COLLISION");

  // A blank request id is none: a fresh random id each time.
  const Result<CafeteriaOrder> a = create({line(cake, 1, 100)}, std::nullopt, QStringLiteral("زائر"), QStringLiteral("  "));
  const Result<CafeteriaOrder> b = create({line(cake, 1, 100)}, std::nullopt, QStringLiteral("زائر"), QStringLiteral("  "));
  ASSERT_TRUE(a.isOk() && b.isOk());
  EXPECT_NE(a.value().id, b.value().id);
}

TEST_F(CafeteriaOrders, aRefusedCreationWritesNothing) {
  const Session ended = start();
  sql("UPDATE sessions SET status = 'completed' WHERE id = ?", {ended.id});
  // The last value makes this user inactive, for the permission case in the table.
  const QString inactive = orvanta::testing::seedUser(*db, {QStringLiteral("gone"), QStringLiteral("employee"), false});
  const QString scarce = seedProduct(QStringLiteral("عصير"), 3);
  // Each case should fail for its own reason only. The bad quantity and the bad price come with a
  // second line that keeps the order total positive (0 + 100 and -100 + 300). Two lines of 2 would
  // each fit a stock of 3, yet together they need 4, and that ends in a different code from a
  // single line that is too large.
  const struct {
    const char* name;
    std::vector<OrderItem> items;
    std::optional<QString> session;
    std::optional<QString> by;
    FailureKind kind;
    const char* code;
  } cases[] = {
      {"stock below the line", {line(scarce, 4, 100)}, std::nullopt, std::nullopt, FailureKind::Database, "INSUFFICIENT_STOCK"},
      {"unknown product", {line(newId(), 1, 100)}, std::nullopt, std::nullopt, FailureKind::Database, "PRODUCT_NOT_FOUND"},
      {"ended session", {line(cola, 1, 100)}, ended.id, std::nullopt, FailureKind::Database, "SESSION_NOT_OPEN"},
      {"two lines of one product above the stock", {line(scarce, 2, 100), line(scarce, 2, 100)}, std::nullopt,
       std::nullopt, FailureKind::Database, "CREATE_ORDER_FAILED"},
      {"quantity 0", {line(cola, 0, 100), line(tea, 1, 100)}, std::nullopt, std::nullopt, FailureKind::Validation,
       "VALIDATION_ERROR"},
      {"negative price", {line(cola, 1, -100), line(tea, 1, 300)}, std::nullopt, std::nullopt, FailureKind::Validation,
       "VALIDATION_ERROR"},
      {"inactive user", {line(cola, 1, 100)}, std::nullopt, inactive, FailureKind::Permission, "PERMISSION_DENIED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CafeteriaOrder> r = create(c.items, c.session, QStringLiteral("زائر"), std::nullopt, c.by);
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure().kind(), c.kind) << r.failure().toString().toStdString();
    EXPECT_EQ(r.failure().code(), c.code);
    // These counts are absolute, so no order may be created successfully before or inside this
    // loop. The unchanged stock of 3 also shows that nothing stays issued when the second of two
    // lines fails.
    EXPECT_EQ(rows("cafeteria_orders"), 0);
    EXPECT_EQ(rows("inventory_movements"), 0);
    EXPECT_EQ(stockOf(scarce), 3);
  }
  const Result<CafeteriaOrder> zero = create({line(cola, 0, 100), line(tea, 1, 100)}, std::nullopt);
  // The message ends with the name of the offending line, here the default name that line() gives.
  EXPECT_EQ(zero.failure().message(), QStringLiteral("الكمية يجب أن تكون عدداً صحيحاً موجباً: صنف"));

  // A paused session takes orders.
  sql("UPDATE resources SET status = 'available'");
  // The first session was ended by changing its own row only, so the update above frees the
  // resource by hand before a second session starts.
  const Session paused = start();
  sql("UPDATE sessions SET status = 'paused' WHERE id = ?", {paused.id});
  EXPECT_TRUE(create({line(cola, 1, 100)}, paused.id).isOk());
}

TEST_F(CafeteriaOrders, theCreationUseCaseChecksTheArithmeticBeforeTheFile) {
  CreateCafeteriaOrder createOrder(cafeteria);
  // Builds parameters with a freely chosen total, so that a case can let the total and the lines
  // disagree. The fixture's create could not do that, since it adds the total up itself.
  auto params = [&](std::vector<OrderItem> items, int64_t total) {
    CreateCafeteriaOrderParams p;
    p.items = std::move(items);
    p.total = total;
    p.employeeId = employee;
    p.customerName = QString();
    return p;
  };
  OrderItem wrongLine = line(cola, 2, 500, QStringLiteral("كولا"));
  // 2 x 500 is 1000, but the line claims 900. Its case passes 900 as the order total too, so the
  // sum of the lines agrees and only the line's own arithmetic is wrong.
  wrongLine.total = 900;
  CreateCafeteriaOrderParams nobody = params({line(cola, 1, 500)}, 500);
  // params sets no session id, so removing the name leaves the order with nobody to belong to.
  nobody.customerName.reset();
  // The negative price case adds up (-5 + 505 = 500), so it can only fail on the price. The last
  // case has a correct line of 500 under an order total of 600.
  const struct {
    const char* name;
    CreateCafeteriaOrderParams params;
    QString message;
  } cases[] = {
      {"no lines", params({}, 500), QStringLiteral("لا يمكن إنشاء طلب بدون منتجات")},
      {"zero total", params({line(cola, 1, 0)}, 0), QStringLiteral("المبلغ الإجمالي يجب أن يكون موجباً")},
      {"no session and no name", nobody, QStringLiteral("يجب تحديد رقم الجلسة أو اسم العميل")},
      {"negative price", params({line(cola, 1, -5, QStringLiteral("كولا")), line(tea, 1, 505)}, 500),
       QStringLiteral("سعر المنتج لا يمكن أن يكون سالباً: كولا")},
      {"line total", params({wrongLine}, 900), QStringLiteral("خطأ في حساب إجمالي المنتج: كولا")},
      {"order total", params({line(cola, 1, 500)}, 600), QStringLiteral("خطأ في حساب المجموع الكلي")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CafeteriaOrder> r = testing::await(createOrder.call(c.params));
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure(), ValidationFailure(c.message));
  }
  EXPECT_EQ(rows("cafeteria_orders"), 0);
}

// ---- Status changes and walk-in completion -------------------------------------------------------

TEST_F(CafeteriaOrders, completingAWalkInOrderWritesOneTaxedSaleWithTheLineCosts) {
  // Cash needs an open shift, and the sale is expected to carry its id.
  openShift();
  const CafeteriaOrder o = order({line(cola, 1, 1000), line(tea, 2, 1000)});
  // The rate is in hundredths of a percent, so 1400 is 14%. On lines of 1000 and 2000 that is 140
  // + 280 = 420 of tax, and the sale amounts to 3420 with it.
  const Result<CafeteriaOrder> done = complete(o.id, PaymentMethodKind::cash, std::nullopt, 1400);
  ASSERT_TRUE(done.isOk()) << done.failure().toString().toStdString();
  EXPECT_EQ(done.value().status, OrderStatus::completed);
  ASSERT_TRUE(done.value().completedAt.has_value());
  const auto sale = sync([&](AppDatabase& d) {
    // The sale's key is built from the order id, which ties the order to its one sale.
    return *d.transactions().lookup("WHERE idempotency_key = ?", {QStringLiteral("cafeteria-order:") + o.id});
  });
  EXPECT_EQ(sale.type, "sale");
  EXPECT_EQ(sale.amount, 3420);
  EXPECT_EQ(sale.tax, 420);
  EXPECT_EQ(sale.paymentMethod, "cash");
  EXPECT_TRUE(sale.shiftId.has_value());
  EXPECT_EQ(sale.notes, QStringLiteral("مبيعات كافتيريا طياري - طلب رقم: ") + o.id);
  EXPECT_EQ(count("SELECT tax FROM transaction_items WHERE transaction_id = ? AND product_id = ?", {sale.id, cola}), 140);
  EXPECT_EQ(count("SELECT tax FROM transaction_items WHERE transaction_id = ? AND product_id = ?", {sale.id, tea}), 280);
  // Two teas at 300 give 600: the sale line carries the cost of the issued stock, not the selling
  // price.
  EXPECT_EQ(count("SELECT total_cost_snapshot FROM transaction_items WHERE transaction_id = ? AND product_id = ?",
                  {sale.id, tea}),
            600);
  EXPECT_EQ(syncQueue->queuedCount(), 3);  // the creation, then "cafeteria_orders" and "sales"

  // Again: no change, no second sale, no audit row.
  ASSERT_TRUE(complete(o.id).isOk());
  EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'sale' AND notes = ?", {sale.notes.value()}), 1);
  // Still the single row of the first completion. The repeat succeeds without writing, so a caller
  // who did not hear the first answer may ask again.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'update_order_status'"), 1);
  // A completed walk-in order is settled: it cannot be cancelled.
  EXPECT_EQ(move(o.id, OrderStatus::cancelled).failure().code(), "ORDER_SETTLED");
}

TEST_F(CafeteriaOrders, aRefusedCompletionLeavesTheOrderAsItWas) {
  const QString noSales = orvanta::testing::seedUser(*db, {QStringLiteral("cook"), QStringLiteral("employee")});
  // The cook stays an active employee and loses only the right to sell, so the refusal cannot come
  // from the account itself.
  deny(noSales, Permission::createSale);
  // The two rates fail differently: 1000 is a valid rate but not the 1400 in force, so the bill
  // has changed, while 10001 lies just above 100% and is refused as a rate.
  const struct {
    const char* name;
    bool shift;
    PaymentMethodKind method;
    std::optional<int64_t> rate;
    std::optional<QString> by;
    const char* code;
  } cases[] = {
      {"card", true, PaymentMethodKind::card, std::nullopt, std::nullopt, "WALK_IN_TENDER_UNSUPPORTED"},
      {"cash without a shift", false, PaymentMethodKind::cash, std::nullopt, std::nullopt, "NO_OPEN_SHIFT"},
      {"a rate the file no longer holds", true, PaymentMethodKind::cash, 1000, std::nullopt, "BILL_CHANGED"},
      {"a rate out of range", true, PaymentMethodKind::cash, 10001, std::nullopt, "TAX_RATE_OUT_OF_RANGE"},
      {"no right to sell", true, PaymentMethodKind::cash, std::nullopt, noSales, "PERMISSION_DENIED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts each case without a shift. Otherwise the shift opened for the card case would still
    // be there for the case that needs none.
    sql("DELETE FROM shifts");
    if (c.shift) openShift();
    const CafeteriaOrder o = order({line(cola, 1, 1000)});
    // Only the case with its own user goes through move. Completing a walk-in order by a status
    // change also makes a sale, so it needs the right to sell just as completeOrder does.
    const Result<CafeteriaOrder> r =
        c.by ? move(o.id, OrderStatus::completed, c.by)
             : await(cafeteria->completeOrder(o.id, employee, c.method, std::nullopt, std::nullopt, c.rate));
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure().code(), c.code) << r.failure().toString().toStdString();
    EXPECT_EQ(statusOf(o.id), "pending");
    // The sale's note ends with the order id, so matching the end of the note finds a sale for
    // this order under any key.
    EXPECT_EQ(count("SELECT COUNT(*) FROM transactions WHERE type = 'sale' AND notes LIKE '%' || ?", {o.id}), 0);
  }
}

TEST_F(CafeteriaOrders, onAccountNeedsNoShiftAndPassesTheCreditGuard) {
  const QString customer = seedCustomer(QStringLiteral("منى"));
  // The limit of 2000 lies between the two orders with tax: 1000 becomes 1140 and fits, 2000
  // becomes 2280 and is too much even on its own.
  sql("UPDATE customers SET credit_enabled = 1, credit_limit = 2000 WHERE id = ?", {customer});
  const CafeteriaOrder small = order({line(cola, 1, 1000)});
  const Result<CafeteriaOrder> r = complete(small.id, PaymentMethodKind::onAccount, customer);
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  const auto sale = sync([&](AppDatabase& d) {
    return *d.transactions().lookup("WHERE idempotency_key = ?", {QStringLiteral("cafeteria-order:") + small.id});
  });
  EXPECT_EQ(sale.paymentMethod, "on_account");
  // No shift was opened in this test, and the sale on account goes through without one.
  EXPECT_FALSE(sale.shiftId.has_value());
  EXPECT_EQ(sale.customerId, customer);

  const CafeteriaOrder large = order({line(tea, 2, 1000)});
  // The order stays open after this refusal, so the same order can be tried again below with an
  // override.
  EXPECT_EQ(complete(large.id, PaymentMethodKind::onAccount, customer).failure().code(), "CREDIT_LIMIT_EXCEEDED");
  // The approver's id alone is no approval; the grant his password check issued for this amount is.
  const CreditOverride forged{admin, QStringLiteral("زبون دائم")};
  EXPECT_EQ(complete(large.id, PaymentMethodKind::onAccount, customer, std::nullopt, forged).failure().code(),
            "CREDIT_OVERRIDE_NOT_AUTHORIZED");
  // The refused attempt must not leave an override in the audit log; the one row expected at the
  // end belongs to the approved completion.
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'credit_override'"), 0);
  // The grant is bound to this customer and to this amount. The scope has to use the taxed 2280,
  // because that is what the sale will charge.
  const CreditOverride granted{admin, QStringLiteral("زبون دائم"),
                               testing::seededApprovalGrant(db, admin, creditOverrideScope(customer, 2280))};  // 2000 and the tax
  const Result<CafeteriaOrder> approved = complete(large.id, PaymentMethodKind::onAccount, customer, std::nullopt, granted);
  ASSERT_TRUE(approved.isOk()) << approved.failure().toString().toStdString();
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'credit_override'"), 1);
}

TEST_F(CafeteriaOrders, cancellingReturnsTheStockAndNothingRevivesACancelledOrder) {
  const CafeteriaOrder o = order({line(cola, 2, 1000), line(tea, 1, 500)});
  ASSERT_TRUE(move(o.id, OrderStatus::ready).isOk());
  // Both status changes write the same audit action, and lastAudit picks by time. Without this
  // second the row for ready and the row for cancelled would tie.
  clock->advanceSeconds(1);
  const Result<CafeteriaOrder> cancelled = move(o.id, OrderStatus::cancelled);
  ASSERT_TRUE(cancelled.isOk()) << cancelled.failure().toString().toStdString();
  EXPECT_EQ(stockOf(cola), 10);
  EXPECT_EQ(stockOf(tea), 10);
  EXPECT_EQ(lastAudit("update_order_status", "old_value"), R"({"status":"ready"})");
  EXPECT_EQ(lastAudit("update_order_status"), R"({"status":"cancelled"})");
  // Cancelling twice is a failure, unlike completing twice, which succeeds without a change. A
  // cancelled order refuses its own status as well as the others.
  for (OrderStatus next : {OrderStatus::cancelled, OrderStatus::pending, OrderStatus::completed}) {
    SCOPED_TRACE(orderStatusToken(next).toStdString());
    const Result<CafeteriaOrder> r = move(o.id, next);
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure(), DatabaseFailure(QStringLiteral("الطلب ملغي بالفعل"), QStringLiteral("ORDER_CANCELLED")));
  }
  // Still 10 and not 12: the refused second cancellation has not returned the two colas again.
  EXPECT_EQ(stockOf(cola), 10);
  EXPECT_EQ(statusOf(o.id), "cancelled");
  EXPECT_EQ(move(newId(), OrderStatus::ready).failure().code(), "ORDER_NOT_FOUND");
}

TEST_F(CafeteriaOrders, aTabOrderMovesBackAndForthUntilItsSessionIsSettled) {
  const Session s = start();
  const CafeteriaOrder o = order({line(cola, 1, 1000)}, s.id);
  const Result<CafeteriaOrder> first = move(o.id, OrderStatus::completed);
  ASSERT_TRUE(first.isOk());
  const DateTime completedAt = *first.value().completedAt;
  // A minute passes so that a newly stamped completion time would differ from the first one. The
  // order must keep the first, even after going back to ready.
  clock->advanceSeconds(60);
  ASSERT_TRUE(move(o.id, OrderStatus::ready).isOk());
  const Result<CafeteriaOrder> again = move(o.id, OrderStatus::completed);
  EXPECT_EQ(again.value().completedAt, completedAt);
  // Completing a tab order writes no payment, and no shift was needed for it.
  EXPECT_EQ(rows("transactions"), 0);
  // Four entries: the creation, then completed, ready and completed again.
  EXPECT_EQ(syncQueue->queuedCount(), 4);  // no "sales" record for a tab order

  // Stock and money on a tab are cancelled only with a reason, which a status change has no room
  // for; voidTabOrderItem and the VoidTabOrder use case take one. The refusal leaves the cola
  // issued, at 9.
  const Result<CafeteriaOrder> viaStatus = move(o.id, OrderStatus::cancelled);
  EXPECT_EQ(viaStatus.failure().code(), "VOID_REASON_REQUIRED");
  EXPECT_EQ(stockOf(cola), 9);

  sql("UPDATE sessions SET status = 'completed' WHERE id = ?", {s.id});
  // Once the session has ended the order may not be reopened, and cancelling it reports a code of
  // its own. Asking for completed still succeeds, since the order already has that status.
  EXPECT_EQ(move(o.id, OrderStatus::ready).failure().code(), "ORDER_SETTLED");
  EXPECT_EQ(move(o.id, OrderStatus::cancelled).failure().code(), "ORDER_ON_SETTLED_SESSION");
  EXPECT_TRUE(move(o.id, OrderStatus::completed).isOk());
}

// ---- Links ---------------------------------------------------------------------------------------

TEST_F(CafeteriaOrders, linkingMovesAnOpenOrderOntoAnOpenTab) {
  const Session s = start();
  const CafeteriaOrder o = order({line(cola, 1, 1000)});
  const Result<CafeteriaOrder> linked = await(cafeteria->linkOrderToSession(employee, o.id, s.id));
  ASSERT_TRUE(linked.isOk()) << linked.failure().toString().toStdString();
  EXPECT_EQ(linked.value().sessionId, s.id);
  // The name given at the counter survives the link, so an order can carry both a session and a
  // name.
  EXPECT_EQ(linked.value().customerName, QStringLiteral("زائر"));
  EXPECT_EQ(linked.value().status, OrderStatus::pending);
  // Creation took the one cola already; linking must not issue it a second time.
  EXPECT_EQ(stockOf(cola), 9);
  EXPECT_EQ(lastAudit("link_order_to_session", "old_value"), R"({"session_id":"null"})");

  // The next order is paid in cash, which needs the shift.
  openShift();
  const CafeteriaOrder paid = order({line(tea, 1, 1000)});
  ASSERT_TRUE(complete(paid.id).isOk());
  const CafeteriaOrder cancelled = order({line(tea, 1, 1000)});
  ASSERT_TRUE(move(cancelled.id, OrderStatus::cancelled).isOk());
  const QString inactive = orvanta::testing::seedUser(*db, {QStringLiteral("gone"), QStringLiteral("employee"), false});
  // The last two cases use the order that already sits on the session, so it is the unknown target
  // or the inactive user that gets refused, not the state of the order.
  const struct {
    const char* name;
    QString orderId;
    QString sessionId;
    QString by;
    const char* code;
  } cases[] = {
      {"paid walk-in order", paid.id, s.id, employee, "ORDER_ALREADY_PAID"},
      {"cancelled order", cancelled.id, s.id, employee, "ORDER_CANCELLED"},
      {"unknown session", o.id, newId(), employee, "SESSION_NOT_OPEN"},
      {"inactive user", o.id, s.id, inactive, "PERMISSION_DENIED"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<CafeteriaOrder> r = await(cafeteria->linkOrderToSession(c.by, c.orderId, c.sessionId));
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure().code(), c.code);
  }
  sql("UPDATE sessions SET status = 'completed' WHERE id = ?", {s.id});
  // Ending this session closes both the order's present tab and the target. The code reported is
  // the one about the order.
  EXPECT_EQ(await(cafeteria->linkOrderToSession(employee, o.id, s.id)).failure().code(), "ORDER_NOT_OPEN");
}

// ---- Tab voids -----------------------------------------------------------------------------------

TEST_F(CafeteriaOrders, voidingTheOnlyLineCancelsTheOrderAndReturnsItsStock) {
  const Session s = start();
  const CafeteriaOrder o = order({line(cola, 3, 1000)}, s.id);
  VoidTabOrderItem voidItem(cafeteria);
  // The use case takes order, item, reason and user in this order, while the repository's
  // voidTabOrderItem takes user, item, order and reason. All four are strings, so swapped
  // arguments would still compile.
  const Result<std::optional<CafeteriaOrder>> r =
      testing::await(voidItem.call({o.id, o.items[0].id, QStringLiteral("  انسكب  "), admin}));
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  // With no line left there is nothing to reissue: the result succeeds but holds no replacement,
  // and the order's row stays as cancelled.
  EXPECT_FALSE(r.value().has_value());
  EXPECT_EQ(statusOf(o.id), "cancelled");
  EXPECT_EQ(stockOf(cola), 10);
  EXPECT_EQ(rows("cafeteria_orders"), 1);
  const QString audit = lastAudit("tabItemVoid");
  // The reason is stored without the spaces around it.
  EXPECT_TRUE(audit.contains(QStringLiteral(R"("reason":"انسكب")"))) << audit.toStdString();
  // The voided amount is the selling value, 3 x 1000, and the stock goes back because the order
  // was not completed.
  EXPECT_TRUE(audit.endsWith(QStringLiteral(R"("voided_amount":3000,"replacement_order_id":null,"restocked":true})")))
      << audit.toStdString();
}

TEST_F(CafeteriaOrders, voidingOneOfThreeLinesOfAReadyOrderReissuesTheOthersOnAReplacement) {
  const Session s = start();
  const CafeteriaOrder o = order({line(cola, 1, 1000), line(tea, 2, 500), line(cake, 1, 700)}, s.id);
  ASSERT_TRUE(move(o.id, OrderStatus::ready).isOk());
  // Voids the middle line, so the two that remain also show that the lines keep their order.
  const Result<std::optional<CafeteriaOrder>> r =
      await(cafeteria->voidTabOrderItem(admin, o.items[1].id, o.id, QStringLiteral("خطأ في الطلب")));
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  ASSERT_TRUE(r.value().has_value());
  const CafeteriaOrder& replacement = *r.value();
  // The replacement continues where the original stood: same status, same session and the employee
  // who took the order, not the admin who voided the line. Its total is 1000 + 700 = 1700.
  EXPECT_EQ(replacement.status, OrderStatus::ready);
  EXPECT_EQ(replacement.sessionId, s.id);
  EXPECT_EQ(replacement.employeeId, employee);
  EXPECT_EQ(replacement.total, 1700);
  ASSERT_EQ(replacement.items.size(), 2u);
  EXPECT_EQ(replacement.items[0].productId, cola);
  EXPECT_EQ(replacement.items[1].productId, cake);
  EXPECT_EQ(statusOf(o.id), "cancelled");
  // Cola and cake remain issued once, at 9, and only the two teas are back at 10.
  EXPECT_EQ(stockOf(cola), 9);
  EXPECT_EQ(stockOf(tea), 10);
  EXPECT_EQ(stockOf(cake), 9);
  // The remaining two lines are issued again under the replacement's id, so its stock movements
  // can be traced to it and not only to the cancelled order.
  EXPECT_EQ(count("SELECT COUNT(*) FROM inventory_movements WHERE reference_id = ?", {replacement.id}), 2);
  EXPECT_EQ(storedLines(replacement.id)[0].totalCostSnapshot, 300);
}

TEST_F(CafeteriaOrders, voidingALineOfACompletedTabOrderMovesNoStock) {
  const Session s = start();
  const CafeteriaOrder o = order({line(cola, 1, 1000), line(tea, 1, 500)}, s.id);
  const DateTime completedAt = *move(o.id, OrderStatus::completed).value().completedAt;
  // Creating the order has already moved stock, so the count is taken now and compared after the
  // void.
  const int64_t movements = rows("inventory_movements");
  const Result<std::optional<CafeteriaOrder>> r =
      await(cafeteria->voidTabOrderItem(admin, o.items[0].id, o.id, QStringLiteral("لم يُقدَّم")));
  ASSERT_TRUE(r.isOk()) << r.failure().toString().toStdString();
  EXPECT_EQ(r.value()->status, OrderStatus::completed);
  EXPECT_EQ(r.value()->completedAt, completedAt);
  EXPECT_EQ(rows("inventory_movements"), movements);
  // The voided cola was first, so index 0 is the tea. Its cost of 300 is kept although no new
  // issue took place to work it out.
  EXPECT_EQ(storedLines(r.value()->id)[0].totalCostSnapshot, 300);
  EXPECT_TRUE(lastAudit("tabItemVoid").endsWith(QStringLiteral(R"("restocked":false})")));
}

TEST_F(CafeteriaOrders, aRefusedVoidChangesNothing) {
  const Session s = start();
  const CafeteriaOrder o = order({line(cola, 1, 1000), line(tea, 1, 500)}, s.id);
  const CafeteriaOrder walkIn = order({line(cake, 1, 700)});
  // The employee loses the right explicitly, so the first case does not depend on what the role
  // allows by default.
  deny(employee, Permission::voidTabItem);
  VoidTabOrder voidOrder(cafeteria);
  VoidTabOrderItem voidItem(cafeteria);
  // A reason of spaces only counts as none.
  EXPECT_EQ(testing::await(voidOrder.call({o.id, QStringLiteral("   "), admin})).failure().code(), "VOID_REASON_REQUIRED");
  EXPECT_EQ(testing::await(voidItem.call({o.id, QString(), QStringLiteral("سبب"), admin})).failure(),
            ValidationFailure(QStringLiteral("بيانات الإلغاء غير مكتملة")));
  // The walk-in order is voided by an admin who has the right, so it is refused for having no tab
  // and not for the user.
  const struct {
    const char* name;
    QString orderId;
    QString by;
    FailureKind kind;
    const char* code;
  } cases[] = {
      {"no right", o.id, employee, FailureKind::Permission, "PERMISSION_DENIED"},
      {"walk-in order", walkIn.id, admin, FailureKind::Conflict, "TAB_ITEM_NOT_VOIDABLE"},
      {"unknown order", newId(), admin, FailureKind::Database, "ORDER_NOT_FOUND"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result<void> r = testing::await(voidOrder.call({c.orderId, QStringLiteral("سبب"), c.by}));
    ASSERT_TRUE(r.isFailure());
    EXPECT_EQ(r.failure().kind(), c.kind);
    EXPECT_EQ(r.failure().code(), c.code);
  }
  // The session ends only after the table has run, because an ended session would refuse the same
  // order for another reason.
  sql("UPDATE sessions SET status = 'completed' WHERE id = ?", {s.id});
  const Result<void> ended = testing::await(voidOrder.call({o.id, QStringLiteral("سبب"), admin}));
  EXPECT_EQ(ended.failure().code(), "SESSION_NOT_OPEN");
  EXPECT_EQ(statusOf(o.id), "pending");
  // The cola issued at creation is still out, so none of the refused voids returned it.
  EXPECT_EQ(stockOf(cola), 9);
  EXPECT_EQ(count("SELECT COUNT(*) FROM audit_logs WHERE action = 'tabItemVoid'"), 0);
}

// ---- Reads ---------------------------------------------------------------------------------------

TEST_F(CafeteriaOrders, activeOrdersComeOldestFirstAndTheHistoryNewestFirstWithinItsBounds) {
  const CafeteriaOrder first = order({line(cola, 1, 1000)});
  // The steps of ten seconds give the three orders distinct creation times, which both sort orders
  // and the bounds below depend on.
  clock->advanceSeconds(10);
  const CafeteriaOrder second = order({line(tea, 1, 1000)});
  clock->advanceSeconds(10);
  const CafeteriaOrder third = order({line(cake, 1, 1000)});
  ASSERT_TRUE(move(third.id, OrderStatus::cancelled).isOk());

  const Result<std::vector<CafeteriaOrder>> active = await(cafeteria->getActiveOrders());
  ASSERT_TRUE(active.isOk());
  // The cancelled third order is no longer active, which leaves the two pending ones.
  ASSERT_EQ(active.value().size(), 2u);
  EXPECT_EQ(active.value()[0].id, first.id);
  EXPECT_EQ(active.value()[0].items.size(), 1u);

  // The bounds are the exact creation times of the second and third orders, and both come back, so
  // both ends are inclusive. The first is ten seconds too early. Cancelled orders stay in the
  // history.
  const Result<std::vector<CafeteriaOrder>> history = await(cafeteria->getOrderHistory(second.createdAt, third.createdAt));
  ASSERT_TRUE(history.isOk());
  ASSERT_EQ(history.value().size(), 2u);
  EXPECT_EQ(history.value()[0].id, third.id);
  EXPECT_EQ(history.value()[0].status, OrderStatus::cancelled);
  EXPECT_EQ(history.value()[1].id, second.id);
  EXPECT_EQ(history.value()[1].items[0].productId, tea);
}

TEST_F(CafeteriaOrders, theHistoryCarriesHowEachCompletedWalkInOrderWasPaid) {
  openShift();
  const CafeteriaOrder cash = order({line(cola, 1, 1000)});
  ASSERT_TRUE(complete(cash.id).isOk());
  // A sale written before sales carried the order's key is found by its note.
  const QString customer = seedCustomer(QStringLiteral("منى"));
  const CafeteriaOrder older = order({line(tea, 1, 1000)});
  // The status is set by SQL so that the repository writes no sale; the only sale for this order
  // is the one inserted below.
  sql("UPDATE cafeteria_orders SET status = 'completed' WHERE id = ?", {older.id});
  sync([&](AppDatabase& d) {
    TransactionsCompanion sale = TransactionsCompanion::insert(newId(), QStringLiteral("sale"), 1140,
                                                               QStringLiteral("on_account"), employee, DateTime::now(),
                                                               DateTime::now());
    // No idempotency key is set, so the order id at the end of the note is the only link from the
    // sale to the order. The amount of 1140 is 1000 with 14% tax.
    sale.notes = std::optional<QString>(QStringLiteral("مبيعات كافتيريا طياري - طلب رقم: ") + older.id);
    sale.customerId = std::optional<QString>(customer);
    d.transactions().insert(sale);
  });
  const CafeteriaOrder open = order({line(cake, 1, 1000)});
  const Session s = start();
  const CafeteriaOrder tab = order({line(cake, 1, 1000)}, s.id);
  // A completed tab order has no sale of its own, so like the open order it is expected to show no
  // payment method.
  ASSERT_TRUE(move(tab.id, OrderStatus::completed).isOk());

  const DateTime now = DateTime::fromQDateTime(clock->now());
  // The window ends at the fixture clock's present time, which has not moved since the orders were
  // created, so it relies on the upper bound being included.
  const Result<std::vector<CafeteriaOrder>> history = await(cafeteria->getOrderHistory(now.addSeconds(-3600), now));
  ASSERT_TRUE(history.isOk()) << history.failure().toString().toStdString();
  std::map<QString, std::optional<PaymentMethodKind>> methods;
  for (const CafeteriaOrder& o : history.value()) methods[o.id] = o.salePaymentMethod;
  EXPECT_EQ(methods[cash.id], PaymentMethodKind::cash);
  EXPECT_EQ(methods[older.id], PaymentMethodKind::onAccount);
  EXPECT_EQ(methods[open.id], std::nullopt);
  EXPECT_EQ(methods[tab.id], std::nullopt);
}

}  // namespace
}  // namespace orvanta
