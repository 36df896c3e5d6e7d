/*
 * Runs the cafeteria order and item DAOs against a database and checks which writes are still
 * accepted once an order's money is settled. The fixture helpers insert sessions, orders and
 * transactions, each through `sync`, and `updateOutcome` then sends a partial row and turns the
 * result into a string that the tests compare with an expected refusal. An order in a session is
 * settled by the state of that session, a walk-in order by a sale transaction tied to its id. The
 * last two tests cover item batches and the filters and ordering of the order lists.
 */
#include "core/database/built_in_rows.h"
#include "core/database/cafeteria_settlement.h"
#include "core/database/daos/cafeteria_order_items_dao.h"
#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/daos/sessions_dao.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/transactions_table.h"

#include "support/dao_fixture.h"

namespace orvanta {
namespace {

using testing::newId;
using testing::outcomeOf;

// Compared as whole strings, so both the code and the message after it must match. This one
// answers changes to a settled order's frozen fields, and also the cancelling of a settled walk-in
// order.
const QString kSettled = QStringLiteral("ORDER_SETTLED: لا يمكن تعديل طلب تمت تسويته");
// Answers the cancelling of an order whose session is settled, where the order is part of the
// session's bill.
const QString kOnSettledSession =
    QStringLiteral("ORDER_ON_SETTLED_SESSION: لا يمكن إلغاء طلب ضمن فاتورة جلسة تمت تسويتها");

// Needs no stored rows. A forward move may skip steps, as pending to completed does, but staying
// on ready is not a move, and cancelled lies off the path in both directions. An unknown status is
// refused rather than given a place in the order.
TEST(CafeteriaSettlement, KitchenMovesGoForwardOnlyAlongTheKitchenPath) {
  struct Case {
    const char* from;
    const char* to;
    bool forward;
  };
  for (const Case& c : {Case{"pending", "preparing", true}, Case{"pending", "completed", true},
                        Case{"ready", "completed", true}, Case{"ready", "ready", false},
                        Case{"completed", "ready", false}, Case{"pending", "cancelled", false},
                        Case{"cancelled", "pending", false}, Case{"unknown", "ready", false}}) {
    EXPECT_EQ(isForwardCafeteriaKitchenStatus(QString::fromLatin1(c.from), QString::fromLatin1(c.to)), c.forward)
        << c.from << " -> " << c.to;
  }
  // A walk-in sale is matched to its order by this key or this note, so a change to either format
  // would stop sales already stored from settling their orders.
  const QString order = QStringLiteral("o-1");
  EXPECT_EQ(cafeteriaWalkInSaleIdempotencyKey(order), "cafeteria-order:o-1");
  EXPECT_EQ(cafeteriaWalkInSaleNote(order), QStringLiteral("مبيعات كافتيريا طياري - طلب رقم: o-1"));
  // The last flag settles an order without a session. Once a session id is present the flag no
  // longer counts: with no session status the order stays open, and with "completed" it is settled
  // even though the flag is false.
  EXPECT_TRUE(cafeteriaOrderIsFinanciallySettled(std::nullopt, std::nullopt, true));
  EXPECT_FALSE(cafeteriaOrderIsFinanciallySettled(QStringLiteral("s"), std::nullopt, true));
  EXPECT_TRUE(cafeteriaOrderIsFinanciallySettled(QStringLiteral("s"), QStringLiteral("completed"), false));
}

// Holds the rows that orders, sessions and items refer to, plus helpers that each make one change
// or one read. The seeding helpers return the new id, so a test can combine them freely.
class CafeteriaDaos : public testing::DaoTest {
 protected:
  // The item rows built later carry this product's id, so the product has to be stored before a
  // test body runs.
  void SetUp() override {
    sync([&](AppDatabase& d) {
      d.products().insert(ProductsCompanion::insert(product, QStringLiteral("شاي"), QString::fromLatin1(kDefaultCategoryId),
                                                    1000, 400, DateTime::now(), DateTime::now()));
    });
  }

  QString seedSession(const char* status) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      d.sessionsDao().insertSession(SessionsCompanion::insert(id, resource, QStringLiteral("زائر"), DateTime::now(),
                                                              QString::fromLatin1(status), DateTime::now(),
                                                              DateTime::now()));
    });
    return id;
  }

  // Passing nullopt as `sessionId` makes a walk-in order. The total is 3000 for each order, and
  // tests rely on it when they write the same total again or check that it survived. `createdAt`
  // fills both timestamps, which lets the list tests place orders in time.
  QString seedOrder(const std::optional<QString>& sessionId, const char* status, DateTime createdAt = DateTime::now()) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = CafeteriaOrdersCompanion::insert(id, 3000, QString::fromLatin1(status), employee, createdAt, createdAt);
      row.sessionId = sessionId;
      d.cafeteriaOrdersDao().insertOrder(row);
    });
    return id;
  }

  // Takes no order id: a sale is tied to its order by `key` or `notes` alone, so passing nullopt
  // for both gives a sale that settles nothing.
  void addTransaction(const char* type, std::optional<QString> key, std::optional<QString> notes) {
    sync([&](AppDatabase& d) {
      auto row = TransactionsCompanion::insert(newId(), QString::fromLatin1(type), 3000, QStringLiteral("cash"),
                                               employee, DateTime::now(), DateTime::now());
      row.idempotencyKey = key;
      row.notes = notes;
      d.transactions().insert(row);
    });
  }

  // Dereferences the lookup, so the id must belong to a stored order. The condition names just the
  // id and not the deletion flag.
  CafeteriaOrderModel order(const QString& id) {
    return *sync([&](AppDatabase& d) { return d.cafeteriaOrders().lookup("WHERE id = ?", {id}); });
  }

  // The companion carries the id and whatever `change` assigns, so the DAO sees which columns a
  // caller means to write. That matters because a settled order is judged by the columns present,
  // not by whether their values differ.
  QString updateOutcome(const QString& id, const std::function<void(CafeteriaOrdersCompanion&)>& change) {
    CafeteriaOrdersCompanion row;
    row.id = id;
    change(row);
    return outcomeOf([&] { sync([&](AppDatabase& d) { d.cafeteriaOrdersDao().updateOrder(row); }); });
  }

  // Goes through `getOrderById`, which does not return soft-deleted orders, so the order passed
  // here must not be deleted.
  bool settled(const QString& id) {
    return sync([&](AppDatabase& d) { return d.cafeteriaOrdersDao().isFinanciallySettled(*d.cafeteriaOrdersDao().getOrderById(id)); });
  }

  // One attempted update: the status the order is stored with, the columns to write, and the
  // outcome to expect.
  struct WriteCase {
    const char* name;
    const char* storedStatus;
    std::function<void(CafeteriaOrdersCompanion&)> change;
    QString expected;  // empty: written
  };

  // Each case on a fresh order made by `makeOrder`; a refused write leaves the row as it was.
  void checkWrites(const std::function<QString(const char* status)>& makeOrder, const std::vector<WriteCase>& cases) {
    for (const WriteCase& c : cases) {
      SCOPED_TRACE(c.name);
      const QString id = makeOrder(c.storedStatus);
      const CafeteriaOrderModel before = order(id);
      EXPECT_EQ(updateOutcome(id, c.change), c.expected);
      if (!c.expected.isEmpty()) {
        EXPECT_EQ(order(id), before);
      }
    }
  }

  static void setStatus(CafeteriaOrdersCompanion& c, const char* status) { c.status = QString::fromLatin1(status); }

  // These initializers run while the fixture is constructed, before `SetUp`, so the user and
  // resource exist by the time `SetUp` stores the product under the id made here.
  QString employee = seedUser();
  QString resource = seedResource();
  QString product = newId();
};

// Kitchen progress stays possible after payment: a forward move, the same status again and a
// completion time are written. The total and session cases write the values already stored, 3000
// and the same session id, and are refused all the same, because carrying the column is enough.
TEST_F(CafeteriaDaos, ATabOrderOfASettledSessionKeepsItsMoneyFactsButMovesForward) {
  const QString session = seedSession("completed");
  checkWrites([&](const char* status) { return seedOrder(session, status); },
              {
                  {"ready to completed", "ready", [](auto& c) { setStatus(c, "completed"); }, {}},
                  {"only the completion time", "ready", [](auto& c) { c.completedAt = std::optional<DateTime>(DateTime::now()); }, {}},
                  {"the same status again", "ready", [](auto& c) { setStatus(c, "ready"); }, {}},
                  {"completed back to ready", "completed", [](auto& c) { setStatus(c, "ready"); }, kSettled},
                  {"cancelled", "ready", [](auto& c) { setStatus(c, "cancelled"); }, kOnSettledSession},
                  {"an unchanged total", "ready", [](auto& c) { c.total = 3000; }, kSettled},
                  {"the session carried", "ready", [&](auto& c) { c.sessionId = std::optional<QString>(session); }, kSettled},
                  {"soft deletion", "ready", [](auto& c) { c.isDeleted = true; }, kSettled},
                  {"a total while cancelling", "ready",
                   [](auto& c) {
                     // Breaks two rules at once. The cancellation is reported and not the total,
                     // so the caller learns that the session's bill is what blocks it.
                     setStatus(c, "cancelled");
                     c.total = 0;
                   },
                   kOnSettledSession},
              });
}

// Going from completed to cancelled is not a forward kitchen move, yet it is written here together
// with a new total. The path therefore binds an order only after settlement, and an unsettled
// order can also be soft-deleted.
TEST_F(CafeteriaDaos, OrdersOfARunningSessionChangeFreely) {
  for (const char* status : {"active", "paused"}) {
    SCOPED_TRACE(status);
    const QString session = seedSession(status);
    const QString id = seedOrder(session, "completed");
    EXPECT_EQ(updateOutcome(id,
                            [](auto& c) {
                              setStatus(c, "cancelled");
                              c.total = 0;
                            }),
              QString());
    EXPECT_EQ(order(id).status, "cancelled");
    EXPECT_EQ(updateOutcome(id, [](auto& c) { c.isDeleted = true; }), QString());
  }
}

// The settled check has to look at the session even when it is soft-deleted. If it skipped deleted
// sessions, removing one would make the totals on a paid bill editable again.
TEST_F(CafeteriaDaos, RemovingASettledSessionDoesNotUnfreezeItsOrders) {
  const QString session = seedSession("completed");
  const QString id = seedOrder(session, "completed");
  sql("UPDATE sessions SET is_deleted = 1 WHERE id = ?", {session});
  EXPECT_TRUE(settled(id));
  EXPECT_EQ(updateOutcome(id, [](auto& c) { c.total = 0; }), kSettled);
  EXPECT_EQ(order(id).total, 3000);
}

// The transaction must be of type "sale", so a return under the same key does not count. The note
// is compared in full: a single added "." breaks the match, which a prefix or substring search
// would miss.
TEST_F(CafeteriaDaos, AWalkInOrderIsSettledByItsSaleUnderTheKeyOrTheExactNote) {
  struct Case {
    const char* name;
    const char* type;
    bool byKey;
    std::function<QString(const QString&)> notes;
    bool settled;
  };
  const std::vector<Case> cases = {
      {"a sale under the key", "sale", true, nullptr, true},
      {"a sale with the exact note", "sale", false, [](const QString& id) { return cafeteriaWalkInSaleNote(id); }, true},
      {"a note one character off", "sale", false, [](const QString& id) { return cafeteriaWalkInSaleNote(id) + "."; }, false},
      {"a return under the key", "return", true, nullptr, false},
      {"nothing written", nullptr, false, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString id = seedOrder(std::nullopt, "ready");
    // A null type stands for the case with no transaction at all, so nothing may be built from it.
    if (c.type != nullptr) {
      addTransaction(c.type, c.byKey ? std::optional<QString>(cafeteriaWalkInSaleIdempotencyKey(id)) : std::nullopt,
                     c.notes ? std::optional<QString>(c.notes(id)) : std::nullopt);
    }
    EXPECT_EQ(settled(id), c.settled);
  }
}

// Cancelling gives the plain settled message here, since no session bill is involved. The customer
// name is not a money fact and can still be added, and the kitchen can still finish a ready order.
TEST_F(CafeteriaDaos, ASettledWalkInOrderCannotBeCancelledRepricedOrDeleted) {
  checkWrites(
      [&](const char* status) {
        const QString id = seedOrder(std::nullopt, status);
        addTransaction("sale", cafeteriaWalkInSaleIdempotencyKey(id), std::nullopt);
        return id;
      },
      {
          {"cancelled", "completed", [](auto& c) { setStatus(c, "cancelled"); }, kSettled},
          {"a new total", "completed", [](auto& c) { c.total = 2500; }, kSettled},
          {"soft deletion", "completed", [](auto& c) { c.isDeleted = true; }, kSettled},
          {"ready to completed", "ready", [](auto& c) { setStatus(c, "completed"); }, {}},
          {"a customer name", "completed", [](auto& c) { c.customerName = std::optional<QString>(QStringLiteral("سارة")); }, {}},
      });
}

TEST_F(CafeteriaDaos, AVoidedWalkInSaleKeepsTheOrderFrozen) {
  const QString id = seedOrder(std::nullopt, "completed");
  addTransaction("sale", cafeteriaWalkInSaleIdempotencyKey(id), std::nullopt);
  // Voiding is a soft delete, so the sale row and its key remain. The check counts that row, and
  // the order stays frozen although its sale no longer stands.
  sql("UPDATE transactions SET is_deleted = 1");
  EXPECT_TRUE(settled(id));
  EXPECT_EQ(updateOutcome(id, [](auto& c) { c.total = 0; }), kSettled);
}

// The two items of the open order come first in the list. Checking and inserting one item at a
// time would have stored them before reaching the settled order, so the empty result shows that a
// refused batch leaves nothing behind. The same two items then go in without the third.
TEST_F(CafeteriaDaos, ItemsOfASettledOrderAreRefusedBeforeAnyIsInserted) {
  const QString open = seedOrder(std::nullopt, "pending");
  const QString settledOrder = seedOrder(seedSession("completed"), "completed");
  auto item = [&](const QString& orderId) {
    return CafeteriaOrderItemsCompanion::insert(newId(), orderId, product, QStringLiteral("شاي"), 1, 1000, 1000,
                                                DateTime::now());
  };
  EXPECT_EQ(outcomeOf([&] {
              sync([&](AppDatabase& d) {
                d.cafeteriaOrderItemsDao().insertOrderItems({item(open), item(open), item(settledOrder)});
              });
            }),
            QStringLiteral("ORDER_SETTLED: لا يمكن تعديل بنود طلب تمت تسويته"));
  EXPECT_TRUE(sync([&](AppDatabase& d) { return d.cafeteriaOrderItemsDao().getItemsByOrderId(open); }).empty());

  sync([&](AppDatabase& d) { d.cafeteriaOrderItemsDao().insertOrderItems({item(open), item(open)}); });
  EXPECT_EQ(sync([&](AppDatabase& d) { return d.cafeteriaOrderItemsDao().getItemsByOrderId(open); }).size(), 2U);
}

// Orders are placed around `base` in seconds: the walk-in at -60, `older` at 0, `newer` at 60, the
// cancelled one at 120 and the deleted one at 180.
TEST_F(CafeteriaDaos, BillableAndActiveOrdersSkipCancelledAndDeletedOnes) {
  const QString session = seedSession("active");
  const DateTime base = DateTime::local(2025, 4, 1, 12, 0);
  const QString older = seedOrder(session, "ready", base);
  const QString newer = seedOrder(session, "completed", base.addSeconds(60));
  seedOrder(session, "cancelled", base.addSeconds(120));
  const QString deleted = seedOrder(session, "pending", base.addSeconds(180));
  sql("UPDATE cafeteria_orders SET is_deleted = 1 WHERE id = ?", {deleted});
  const QString walkIn = seedOrder(std::nullopt, "pending", base.addSeconds(-60));

  // Billable orders of a session run newest first and include completed ones, since finished
  // orders still have to be paid for.
  const auto billable = sync([&](AppDatabase& d) { return d.cafeteriaOrdersDao().getBillableOrdersBySessionId(session); });
  ASSERT_EQ(billable.size(), 2U);
  EXPECT_EQ(billable[0].id, newer);
  EXPECT_EQ(billable[1].id, older);

  // Active orders run oldest first across sessions and walk-ins, so the longest waiting is on top.
  // `newer` is missing because it is completed.
  const auto active = sync([](AppDatabase& d) { return d.cafeteriaOrdersDao().getActiveOrders(); });
  ASSERT_EQ(active.size(), 2U);
  EXPECT_EQ(active[0].id, walkIn);
  EXPECT_EQ(active[1].id, older);

  // The count of 3 is made of `older`, `newer` and the cancelled order. Both ends of the range are
  // inclusive, as orders sit exactly at 0 and 120, and cancelled orders are counted here, unlike
  // in the two lists above.
  const auto inRange = sync([&](AppDatabase& d) {
    return d.cafeteriaOrdersDao().getOrdersByDateRange(base, base.addSeconds(120));
  });
  EXPECT_EQ(inRange.size(), 3U);
  EXPECT_FALSE(sync([&](AppDatabase& d) { return d.cafeteriaOrdersDao().getOrderById(deleted); }).has_value());
}

}  // namespace
}  // namespace orvanta
