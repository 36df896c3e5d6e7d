/*
 * Runs the transaction, tender, item and shift DAOs, the drawer cash breakdown, the refund split
 * and the customer merge lookup against a seeded database, and checks phone normalisation without
 * one. Each MoneyDaos test works through sync, which hands its lambda the AppDatabase and passes
 * back what the lambda returns. Rows are described with Txn, stored by insertTxn and given tender
 * parts by insertParts, then read back through the code under test. Later steps in a test often
 * build on rows left by earlier ones, so their order matters. Soft-deleted rows stay in the table,
 * and several tests check which reads leave them out.
 */
#include "core/database/app_database.h"
#include "core/database/customer_identity_resolver.h"
#include "core/database/customer_phone.h"
#include "core/database/daos/shifts_dao.h"
#include "core/database/daos/transaction_items_dao.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/daos/transactions_dao.h"
#include "core/database/drawer_cash_queries.h"
#include "core/database/refund_tender_parts.h"
#include "core/database/tables/categories_table.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/users_table.h"
#include "core/database/transaction_kinds.h"
#include "core/error/exceptions.h"

#include "support/table_fixture.h"
#include "support/time_zone.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

namespace orvanta {
namespace {

using testing::testId;

// These ids are shared by SetUp, which inserts the rows they name, and by the tests, which refer
// to those rows. Numbers picked inside a test must stay clear of 1 to 4 and of 10 and 11, which
// SetUp also uses.
const QString kEmployee = testId(1);
const QString kSession = testId(2);
const QString kProduct = testId(3);
const QString kCustomer = testId(4);

// One transactions row with what the tests vary.
struct Txn {
  // Has no usable default: a caller must set an id that is not yet taken.
  QString id = {};
  QString type = "sale";
  QString method = "cash";
  // Stored as given, sign included. Returns in these tests are written negative, while expenses
  // and package refunds are written positive.
  int64_t amount = 0;
  // Noon lies inside the 08:00 to 20:00 window of the drawer test, whose add helper also compares
  // against this default to see whether a row chose its own time.
  DateTime at = DateTime::local(2024, 3, 1, 12);
  std::optional<QString> key = std::nullopt;
  std::optional<QString> originalSaleId = std::nullopt;
  std::optional<QString> notes = std::nullopt;
  std::optional<QString> sessionId = std::nullopt;
  int64_t tax = 0;
  std::optional<QString> customerId = std::nullopt;
};

// Fills the required columns through the companion's insert and the optional ones by assignment,
// so a nullopt in Txn is stored as an explicit null. The one instant t.at serves both time
// arguments, and every row belongs to kEmployee.
void insertTxn(AppDatabase& d, const Txn& t) {
  TransactionsCompanion c = TransactionsCompanion::insert(t.id, t.type, t.amount, t.method, kEmployee, t.at, t.at);
  c.idempotencyKey = t.key;
  c.originalSaleId = t.originalSaleId;
  c.notes = t.notes;
  c.sessionId = t.sessionId;
  c.tax = t.tax;
  c.customerId = t.customerId;
  d.transactionsDao().insertTransaction(c);
}

// Marks the row deleted but keeps it, so its idempotency key stays taken and a second insert with
// that key still fails.
void softDeleteTxn(AppDatabase& d, const QString& id) { d.transactions().softDelete("WHERE id = ?", {id}); }

// Counts the statements that read transaction_tenders while it lives.
class TenderQueryCounter {
 public:
  // SQLite keeps one trace callback per connection, so two counters must not be alive on the same
  // database at once: the second would replace the first.
  explicit TenderQueryCounter(AppDatabase& d) : handle_(d.connection().handle()) {
    sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &TenderQueryCounter::onStatement, this);
  }
  // An empty mask and a null callback switch tracing off. Without this SQLite would go on calling
  // back with a pointer to a destroyed counter.
  ~TenderQueryCounter() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
  // The connection holds the address of this object, and a copy's destructor would end the tracing
  // of the original, so copying is ruled out.
  TenderQueryCounter(const TenderQueryCounter&) = delete;
  TenderQueryCounter& operator=(const TenderQueryCounter&) = delete;

  std::vector<int> placeholderCounts;  // one entry per query, the number of bound ids

 private:
  // Static because the C interface takes a plain function pointer; the counter comes back through
  // the context argument given at registration. With SQLITE_TRACE_STMT the third argument is the
  // statement that starts to run.
  static int onStatement(unsigned, void* self, void* statement, void*) {
    const char* sql = sqlite3_sql(static_cast<sqlite3_stmt*>(statement));
    // The match is on the SQL text as prepared, quotes included, so a query that spelled the table
    // name without quotes would go uncounted. The null test comes first because a string_view must
    // not be built from a null pointer.
    if (sql != nullptr && std::string_view(sql).find("FROM \"transaction_tenders\"") != std::string_view::npos) {
      static_cast<TenderQueryCounter*>(self)->placeholderCounts.push_back(
          sqlite3_bind_parameter_count(static_cast<sqlite3_stmt*>(statement)));
    }
    // SQLite asks trace callbacks to return zero.
    return 0;
  }
  sqlite3* handle_;
};

// Tests reuse ids such as testId(100), so each one counts on starting without the rows of the
// others.
class MoneyDaos : public testing::TableFixture {
 protected:
  void SetUp() override {
    // Parents go in before the rows that name them: the resource before its session, the category
    // before its product.
    sync([](AppDatabase& d) {
      const DateTime now = DateTime::local(2024, 3, 1, 8);
      d.users().insert(UsersCompanion::insert(kEmployee, "cashier", "hash", "employee", now, now));
      d.resources().insert(ResourcesCompanion::insert(testId(10), "PS5 1", "playstation", "available", 3000, now, now));
      d.sessions().insert(SessionsCompanion::insert(kSession, testId(10), "walk-in", now, "active", now, now));
      d.categories().insert(CategoriesCompanion::insert(testId(11), "drinks", now, now));
      d.products().insert(ProductsCompanion::insert(kProduct, "cola", testId(11), 1500, 900, now, now));
      d.customers().insert(CustomersCompanion::insert(kCustomer, "Mona", now, now));
    });
  }

  // A member is built before SetUp runs, so the local times in SetUp and in the test bodies are
  // all read in the same zone, whatever the machine is set to.
  testing::ScopedTimeZone cairo_{"Africa/Cairo"};
};

TEST_F(MoneyDaos, InsertPartsWritesOrdinalsAndChangeOnTheCashPartOnly) {
  sync([](AppDatabase& d) {
    insertTxn(d, {.id = testId(100), .method = "mixed", .amount = 1000});
    const DateTime at = DateTime::local(2024, 3, 1, 12, 30);
    // Ordinals follow the position in the list, from 0. Change is received minus amount, here 500
    // - 300 = 200; the card part has no received sum, so its change stays null rather than 0.
    d.transactionTendersDao().insertParts(testId(100), {{"cash", 300, 500}, {"card", 700, std::nullopt}}, at);
    const auto parts = d.transactionTendersDao().forTransaction(testId(100));
    ASSERT_EQ(parts.size(), 2U);
    EXPECT_EQ(parts[0].ordinal, 0);
    EXPECT_EQ(parts[0].method, "cash");
    EXPECT_EQ(parts[0].amount, 300);
    EXPECT_EQ(parts[0].received, 500);
    EXPECT_EQ(parts[0].change, 200);
    EXPECT_EQ(parts[1].ordinal, 1);
    EXPECT_EQ(parts[1].received, std::nullopt);
    EXPECT_EQ(parts[1].change, std::nullopt);
    EXPECT_EQ(parts[1].createdAt, at);
    EXPECT_EQ(parts[1].updatedAt, at);
    // 36 characters is the length of a UUID in its hyphenated text form. The caller passes no ids,
    // so insertParts has to supply a different one for each part.
    EXPECT_EQ(parts[0].id.size(), 36);
    EXPECT_NE(parts[0].id, parts[1].id);

    // A refused part writes none of the batch.
    insertTxn(d, {.id = testId(101), .method = "mixed", .amount = 1000});
    // The part with amount 0 comes second on purpose: if rows were kept one by one, the valid
    // first part would still be there for the next check to find.
    EXPECT_ANY_THROW(d.transactionTendersDao().insertParts(testId(101), {{"card", 300, std::nullopt}, {"card", 0, std::nullopt}}, at));
    EXPECT_TRUE(d.transactionTendersDao().forTransaction(testId(101)).empty());
  });
}

// 1201 mixed rows need two full slices and a remainder: 500 + 500 + 201. That covers both the full
// slice and the short last one.
TEST_F(MoneyDaos, SharesForReadsMixedRowsInSlicesOf500) {
  sync([](AppDatabase& d) {
    std::vector<TransactionModel> rows;
    // One outer transaction covers all the inserts, as otherwise each statement outside a
    // transaction would be committed separately, which is slow for thousands of rows. It also
    // means insertParts must work when a transaction is already open.
    d.transaction([&] {
      for (int i = 0; i < 1201; ++i) {
        const QString id = testId(1000 + i);
        insertTxn(d, {.id = id, .method = "mixed", .amount = 1000 + i});
        d.transactionTendersDao().insertParts(id, {{"card", 1000 + i, std::nullopt}, {"cash", 0 + 1, std::nullopt}}, DateTime::now());
      }
      insertTxn(d, {.id = testId(5000), .method = "cash", .amount = 100});
    });
    // Insertion order puts the cash row last, which the second block relies on when it passes
    // rows.back().
    rows = d.transactions().list("ORDER BY rowid");
    ASSERT_EQ(rows.size(), 1202U);
    {
      TenderQueryCounter counter(d);
      const auto shares = d.transactionTendersDao().sharesFor(rows);
      // The rows hold 1202 ids but only 1201 are bound, so the cash row is dropped before the
      // slices are cut.
      EXPECT_EQ(counter.placeholderCounts, (std::vector<int>{500, 500, 201}));
      EXPECT_EQ(shares.size(), 1201);
      EXPECT_EQ(shares.value(testId(1000)), (std::vector<TenderShare>{{"card", 1000}, {"cash", 1}}));
      // Id 2200 belongs to i = 1200, the last mixed row, and so to the short third slice. Its card
      // amount is 1000 + 1200 = 2200, which shows that slices are merged without mixing up their
      // rows.
      EXPECT_EQ(shares.value(testId(2200)), (std::vector<TenderShare>{{"card", 2200}, {"cash", 1}}));
      // A row paid by a single method gets no entry at all, so a caller must be ready for a
      // missing key.
      EXPECT_FALSE(shares.contains(testId(5000)));
    }
    {
      TenderQueryCounter counter(d);
      // With no mixed row in the input there is nothing to ask, and the table is not queried at
      // all.
      const auto none = d.transactionTendersDao().sharesFor({rows.back()});
      EXPECT_TRUE(counter.placeholderCounts.empty());
      EXPECT_TRUE(none.isEmpty());
    }
  });
}

// The part a refund belongs to is read from the end of its idempotency key: ":t0" means ordinal 0.
TEST_F(MoneyDaos, RefundedPerPartCountsOnlyReturnsWrittenPerPart) {
  sync([](AppDatabase& d) {
    const QString sale = testId(100);
    insertTxn(d, {.id = sale, .method = "mixed", .amount = 1000});
    insertTxn(d, {.id = testId(101), .type = "return", .method = "cash", .amount = -300,
                  .key = "pos-return:" + sale + ":R1:t0", .originalSaleId = sale});
    insertTxn(d, {.id = testId(102), .type = "return", .method = "cash", .amount = -100,
                  .key = "pos-return:" + sale + ":R2:t0", .originalSaleId = sale});
    insertTxn(d, {.id = testId(103), .type = "return", .method = "card", .amount = -50,
                  .key = "pos-return:" + sale + ":R3", .originalSaleId = sale});
    insertTxn(d, {.id = testId(104), .type = "return", .method = "card", .amount = -70,
                  .key = "pos-return:" + sale + ":R4:t1", .originalSaleId = sale});
    softDeleteTxn(d, testId(104));
    // The two ":t0" refunds add up to 300 + 100 = 400, reported as a positive sum although the
    // rows are negative. The R3 refund names no part and is left out, and the R4 refund of part 1
    // is deleted, so ordinal 1 has no entry rather than a zero.
    EXPECT_EQ(d.transactionTendersDao().refundedPerPart(sale), (RefundedPerPart{{0, 400}}));
  });
}

// The lookup has three outcomes a caller must tell apart: a live row is returned, an unknown key
// gives nullopt, and a key held by a deleted row throws. Returning nullopt in the last case would
// invite an insert that the unique key then refuses.
TEST_F(MoneyDaos, IdempotencyLookupReportsAVoidedRowAsAConflict) {
  sync([](AppDatabase& d) {
    insertTxn(d, {.id = testId(100), .key = "debt-collection:R1"});
    insertTxn(d, {.id = testId(101), .key = "debt-collection:R2"});
    softDeleteTxn(d, testId(101));
    TransactionsDao& dao = d.transactionsDao();
    ASSERT_TRUE(dao.getTransactionByIdempotencyKey("debt-collection:R1").has_value());
    EXPECT_EQ(dao.getTransactionByIdempotencyKey("debt-collection:R1")->id, testId(100));
    EXPECT_EQ(dao.getTransactionByIdempotencyKey("debt-collection:none"), std::nullopt);
    try {
      (void)dao.getTransactionByIdempotencyKey("debt-collection:R2");
      // Reached if the lookup returns normally; without it a missing exception would let the test
      // pass.
      FAIL() << "a voided row was not reported";
    } catch (const ConflictException& e) {
      EXPECT_EQ(e.code(), "IDEMPOTENCY_KEY_VOIDED");
    }
    // What the conflict stands in for: the key is unique over deleted rows too.
    const auto refused = testing::sqliteErrorOf([&] { insertTxn(d, {.id = testId(102), .key = "debt-collection:R2"}); });
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->extendedCode(), testing::kUniqueViolation);
    // Lookup by id treats the same deleted row as absent, unlike the lookup by key.
    EXPECT_EQ(dao.getTransactionById(testId(101)), std::nullopt);
    EXPECT_TRUE(dao.getTransactionById(testId(100)).has_value());
  });
}

TEST_F(MoneyDaos, ListsAreNewestFirstByInstantAndLeaveDeletedRowsOut) {
  sync([](AppDatabase& d) {
    const DateTime base = DateTime::local(2024, 3, 1, 12);
    insertTxn(d, {.id = testId(100), .type = "session_charge", .method = "session_tab", .amount = 1,
                  .at = base, .sessionId = kSession});
    // A later instant written as UTC text sorts by its instant, not its text.
    insertTxn(d, {.id = testId(101), .type = "session_charge", .method = "session_tab", .amount = 2,
                  .at = base.addSeconds(60).toUtc(), .sessionId = kSession});
    insertTxn(d, {.id = testId(102), .type = "session_charge", .method = "session_tab", .amount = 3,
                  .at = base.addSeconds(120), .sessionId = kSession});
    softDeleteTxn(d, testId(102));
    insertTxn(d, {.id = testId(103), .type = "sale", .amount = 4, .at = base.addSeconds(180), .sessionId = kSession});
    std::vector<QString> ids;
    for (const auto& row : d.transactionsDao().getSessionChargesBySessionId(kSession)) ids.push_back(row.id);
    // Row 102 is newer but deleted, and row 103 is a sale, so two charges remain, the later one
    // first.
    EXPECT_EQ(ids, (std::vector<QString>{testId(101), testId(100)}));

    ids.clear();
    // Both ends of the range count: row 100 lies exactly on the start and row 103 exactly on the
    // end.
    for (const auto& row : d.transactionsDao().getTransactionsByDateRange(base, base.addSeconds(180))) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<QString>{testId(103), testId(101), testId(100)}));
    ids.clear();
    // Starting one second later drops row 100, while row 101 sits on the end and stays, again
    // compared across the two offsets.
    for (const auto& row : d.transactionsDao().getTransactionsByDateRange(base.addSeconds(1), base.addSeconds(60))) {
      ids.push_back(row.id);
    }
    EXPECT_EQ(ids, (std::vector<QString>{testId(101)}));
  });
}

TEST_F(MoneyDaos, ItemsGoInAllOrNothing) {
  sync([](AppDatabase& d) {
    insertTxn(d, {.id = testId(100), .amount = 3000});
    const DateTime at = DateTime::local(2024, 3, 1, 12);
    // Keeps the line total equal to unit price times quantity, so the lines differ in nothing but
    // id and quantity.
    const auto line = [&](int n, int64_t quantity) {
      return TransactionItemsCompanion::insert(testId(n), testId(100), kProduct, "cola", quantity, 1500, 1500 * quantity, at);
    };
    auto bad = line(202, 1);
    bad.productName = QString();  // too short
    // The valid line comes first, so the empty read that follows proves it was undone when the
    // second one failed.
    EXPECT_ANY_THROW(d.transactionItemsDao().insertTransactionItems({line(201, 1), bad}));
    EXPECT_TRUE(d.transactionItemsDao().getItemsByTransactionId(testId(100)).empty());
    // Uses ids 201 and 202 again, which works because the refused batch left neither behind.
    d.transactionItemsDao().insertTransactionItems({line(201, 1), line(202, 1)});
    EXPECT_EQ(d.transactionItemsDao().getItemsByTransactionId(testId(100)).size(), 2U);
  });
}

TEST_F(MoneyDaos, ShiftsOpenAndClose) {
  sync([](AppDatabase& d) {
    ShiftsDao& shifts = d.shiftsDao();
    const DateTime t0 = DateTime::local(2024, 3, 1, 8);
    EXPECT_EQ(shifts.getCurrentOpenShift(), std::nullopt);
    shifts.insertShift(ShiftsCompanion::insert(testId(300), kEmployee, 10000, t0, t0, t0));
    // Opened an hour earlier but inserted later. The current shift is therefore picked by opening
    // time, not by insertion order.
    auto older = ShiftsCompanion::insert(testId(301), kEmployee, 5000, t0.addSeconds(-3600), t0, t0);
    shifts.insertShift(older);
    ASSERT_TRUE(shifts.getCurrentOpenShift().has_value());
    EXPECT_EQ(shifts.getCurrentOpenShift()->id, testId(300));

    // Writes just the notes column, leaving the other companion fields unset. It gives closeShift
    // an old note to overwrite.
    d.shifts().write([] {
      ShiftsCompanion c;
      c.notes = std::optional<QString>("counted twice");
      return c;
    }(), "WHERE id = ?", {testId(300)});
    // Returns the number of rows changed. The difference is the counted sum minus the expected
    // one, 9800 - 10000 = -200, so a shortage is negative.
    EXPECT_EQ(shifts.closeShift(testId(300), 9800, 10000, std::nullopt), 1);
    const auto closed = shifts.getShiftById(testId(300));
    ASSERT_TRUE(closed.has_value());
    EXPECT_EQ(closed->actualBalance, 9800);
    EXPECT_EQ(closed->closingBalance, 10000);
    EXPECT_EQ(closed->difference, -200);
    // Passing nullopt clears the earlier note; it does not mean that the note should be kept.
    EXPECT_EQ(closed->notes, std::nullopt);
    EXPECT_TRUE(closed->closedAt.has_value());
    EXPECT_EQ(closed->openingBalance, 10000);

    // Two shifts were open at once, so closing the newer one brings the older one forward.
    EXPECT_EQ(shifts.getCurrentOpenShift()->id, testId(301));
    d.shifts().softDelete("WHERE id = ?", {testId(301)});
    EXPECT_EQ(shifts.getCurrentOpenShift(), std::nullopt);
    EXPECT_EQ(shifts.getShiftById(testId(301)), std::nullopt);
    // An unknown id is no error: zero rows change, and the caller has to look at the result.
    EXPECT_EQ(shifts.closeShift(testId(999), 1, 1, std::nullopt), 0);
  });
}

TEST_F(MoneyDaos, DrawerCashFollowsTheMoneySemanticsOverTheInstantWindow) {
  const DateTime open = DateTime::local(2024, 3, 1, 8);
  const DateTime close = DateTime::local(2024, 3, 1, 20);
  const DrawerCashBreakdown empty = sync([&](AppDatabase& d) { return DrawerCashQueries(d).breakdown(open, 50000, close); });
  // With no transactions every sum, count and map stays at its default, and the expected cash is
  // the opening balance alone.
  EXPECT_EQ(empty, (DrawerCashBreakdown{.opening = 50000}));
  EXPECT_EQ(empty.expected(), 50000);
  EXPECT_TRUE(empty.movements().empty());

  const DrawerCashBreakdown b = sync([&](AppDatabase& d) {
    const DateTime mid = DateTime::local(2024, 3, 1, 12);
    int n = 100;
    // Numbers the rows itself and returns the id, so that parts or a soft delete can be attached
    // to that row. Rows that set a time keep it; the others get mid, inside the window.
    const auto add = [&](Txn t) {
      t.id = testId(n++);
      if (t.at == Txn{}.at) t.at = mid;
      insertTxn(d, t);
      return t.id;
    };
    add({.type = "sale", .method = "card", .amount = 1000});
    const QString mixed = add({.type = "sale", .method = "mixed", .amount = 1000});
    // Of this mixed sale the drawer sees the cash part of 300, while the tender totals see both
    // parts.
    d.transactionTendersDao().insertParts(mixed, {{"cash", 300, std::nullopt}, {"card", 700, std::nullopt}}, mid);
    add({.type = "return", .method = "cash", .amount = -400});
    add({.type = "return", .method = "card", .amount = -200});
    add({.type = "expense", .method = "cash", .amount = 2000, .notes = "supplier_payment|p1|Acme"});
    add({.type = "expense", .method = "cash", .amount = 150, .notes = "tea"});
    // Paid in cash but tagged as an inventory purchase, it appears in none of the sums below.
    add({.type = "expense", .method = "cash", .amount = 900, .notes = "inventory_purchase|x"});
    add({.type = "sale", .method = "on_account", .amount = 800, .customerId = kCustomer});
    add({.type = "debt_collection", .method = "cash", .amount = 500, .customerId = kCustomer});
    add({.type = "session_settlement", .method = "cash", .amount = 1200});
    add({.type = "package_sale", .method = "cash", .amount = 3000, .customerId = kCustomer});
    add({.type = "package_refund", .method = "cash", .amount = 600});
    add({.type = "session_charge", .method = "session_tab", .amount = 700});
    // The window's edges, one of them written under another offset for the same instant.
    add({.type = "sale", .method = "cash", .amount = 10, .at = open});
    add({.type = "sale", .method = "cash", .amount = 20, .at = close.toUtc()});
    // One millisecond past the close, and the next row one millisecond before the opening. Their
    // 40000 is far above the other amounts, so a slip at either edge cannot go unnoticed.
    add({.type = "sale", .method = "cash", .amount = 40000, .at = close.addMicroseconds(1000)});
    add({.type = "sale", .method = "cash", .amount = 40000, .at = open.addMicroseconds(-1000)});
    const QString deleted = add({.type = "sale", .method = "cash", .amount = 40000});
    softDeleteTxn(d, deleted);
    return DrawerCashQueries(d).breakdown(open, 50000, close);
  });
  // The cash part of the mixed sale plus the two sales exactly on the window's edges, making 330.
  EXPECT_EQ(b.cashSales, 300 + 10 + 20);
  EXPECT_EQ(b.sessionSettlements, 1200);
  EXPECT_EQ(b.returns, 400);
  EXPECT_EQ(b.expenses, 150);
  EXPECT_EQ(b.supplierPayments, 2000);
  EXPECT_EQ(b.debtCollections, 500);
  EXPECT_EQ(b.packageSales, 3000);
  EXPECT_EQ(b.packageRefunds, 600);
  EXPECT_EQ(b.salesCount, 4);  // mixed, two edge sales, settlement; not the card or on-account sale
  // Counts cover rows that moved cash, so the card return is left out here, as the supplier
  // payment is from the expense count.
  EXPECT_EQ(b.returnsCount, 1);
  EXPECT_EQ(b.expensesCount, 1);
  // Card comes to 1000 + 700 - 200 = 1500 and cash to 4030. Expenses and supplier payments do not
  // reduce these totals, because they count what customers paid and got back.
  EXPECT_EQ(b.tenderTotals, (std::map<QString, int64_t>{{"card", 1000 + 700 - 200 + 0}, {"cash", 300 - 400 + 500 + 1200 + 3000 - 600 + 30}}));
  EXPECT_EQ(b.expected(), 50000 + 330 + 1200 + 500 + 3000 - 400 - 600 - 150 - 2000);
  // One movement per kind that moved cash, counted like the sales: they account for every piastre
  // between the opening and the expected cash.
  using K = DrawerMovementKind;
  // The sales movement joins cash sales and session settlements, 330 + 1200 = 1530, and carries
  // their shared count of 4. Amounts are positive, with the flag giving the direction. The vector
  // comparison fixes the order of the kinds too.
  EXPECT_EQ(b.movements(), (std::vector<DrawerMovement>{{K::sales, 4, 1530, true},
                                                        {K::returns, 1, 400, false},
                                                        {K::expenses, 1, 150, false},
                                                        {K::debtCollections, 1, 500, true},
                                                        {K::packageSales, 1, 3000, true},
                                                        {K::packageRefunds, 1, 600, false},
                                                        {K::supplierPayments, 1, 2000, false}}));
  int64_t moved = 0;
  // The movements net to 5030 in less 3150 out, which is 1880, so the expected cash is 51880. A
  // new kind added to expected() without a movement would break this equality.
  for (const DrawerMovement& m : b.movements()) moved += m.in ? m.amount : -m.amount;
  EXPECT_EQ(b.opening + moved, b.expected());
}

TEST_F(MoneyDaos, RefundPartsSplitTaxAndDiscountOverTheCheckedParts) {
  sync([](AppDatabase& d) {
    const QString sale = testId(100);
    insertTxn(d, {.id = sale, .method = "mixed", .amount = 1000});
    d.transactionTendersDao().insertParts(sale, {{"cash", 300, std::nullopt}, {"card", 700, std::nullopt}}, DateTime::now());
    // Entries hold the amount first and the part's ordinal second, and the result comes back in
    // ordinal order whatever order they were given in. Tax of 140 is split by amount: 140 * 300 /
    // 1000 = 42 and 140 * 700 / 1000 = 98.
    EXPECT_EQ(resolveRefundParts(d, std::vector<RefundAllocationEntry>{{700, 1}, {300, 0}}, sale, 1000, 140),
              (std::vector<RefundPartRow>{{0, "cash", 300, 42, 0}, {1, "card", 700, 98, 0}}));

    const QString even = testId(101);
    insertTxn(d, {.id = even, .method = "mixed", .amount = 1000});
    d.transactionTendersDao().insertParts(even, {{"eWallet", 500, std::nullopt}, {"card", 500, std::nullopt}}, DateTime::now());
    // A discount of 1 over two equal parts cannot be halved. The whole unit goes to the earlier
    // part, so the shares still add up to 1.
    EXPECT_EQ(resolveRefundParts(d, std::vector<RefundAllocationEntry>{{500, 0}, {500, 1}}, even, 1000, 0, 1),
              (std::vector<RefundPartRow>{{0, "eWallet", 500, 0, 1}, {1, "card", 500, 0, 0}}));

    // An earlier per-part refund leaves only what remains on its part.
    insertTxn(d, {.id = testId(102), .type = "return", .method = "cash", .amount = -300,
                  .key = tenderPartIdempotencyKey("pos-return:" + sale + ":R1", 0), .originalSaleId = sale});
    // The cash part of 300 is used up by the earlier refund, so even 1 more is refused. The
    // message is compared as well because the next case throws the same code for a different
    // reason.
    try {
      (void)resolveRefundParts(d, std::vector<RefundAllocationEntry>{{1, 0}}, sale, 1, 0);
      FAIL();
    } catch (const ValidationException& e) {
      EXPECT_EQ(e.code(), "REFUND_ALLOCATION_INVALID");
      EXPECT_EQ(e.message(), QStringLiteral("مبلغ الاسترداد يتجاوز المتبقي في جزء الدفع"));
    }
    // Without an allocation a mixed sale is refused, even for an amount its card part could still
    // cover; the split must come from the caller.
    try {
      (void)resolveRefundParts(d, std::nullopt, sale, 1, 0);
      FAIL();
    } catch (const ValidationException& e) {
      EXPECT_EQ(e.code(), "REFUND_ALLOCATION_INVALID");
      EXPECT_EQ(e.message(), QStringLiteral("وزّع مبلغ الاسترداد على أجزاء الدفع"));
    }
    // A mixed sale with no stored parts gives nothing to allocate against. It is reported as a
    // conflict in the stored data, not as a mistake in the request.
    const QString bare = testId(103);
    insertTxn(d, {.id = bare, .method = "mixed", .amount = 1000});
    try {
      (void)resolveRefundParts(d, std::vector<RefundAllocationEntry>{{1, 0}}, bare, 1, 0);
      FAIL();
    } catch (const ConflictException& e) {
      EXPECT_EQ(e.code(), "MIXED_SALE_NEEDS_RECONCILIATION");
    }
  });
}

TEST_F(MoneyDaos, CustomerIdentityFollowsMerges) {
  sync([](AppDatabase& d) {
    const DateTime now = DateTime::now();
    const QString a = testId(400), b = testId(401), c = testId(402), x = testId(403), y = testId(404);
    for (const QString& id : {a, b, c, x, y}) d.customers().insert(CustomersCompanion::insert(id, "name", now, now));
    // Writes the link straight into the table, which also lets the test build a cycle later on.
    // The merged customer is marked deleted, so the resolver has to follow links through deleted
    // rows.
    const auto mergeInto = [&](const QString& from, const QString& to) {
      d.execute("UPDATE customers SET merged_into_id = ?, is_deleted = 1 WHERE id = ?", {to, from});
    };
    mergeInto(b, a);
    // Built before the x and y links exist, yet expected to see them further down, so it must not
    // rely on links copied at construction.
    const CustomerIdentityResolver resolver(d);

    EXPECT_EQ(resolver.canonicalOf(c)->id, c);
    EXPECT_EQ(resolver.familyOf(c), std::vector<QString>{c});
    EXPECT_NO_THROW(resolver.requireUnmerged(c));

    EXPECT_EQ(resolver.canonicalOf(b)->id, a);
    // The family is the same list whichever member is asked about, so callers need not resolve the
    // canonical id first.
    EXPECT_EQ(resolver.familyOf(b), (std::vector<QString>{a, b}));
    EXPECT_EQ(resolver.familyOf(a), (std::vector<QString>{a, b}));
    try {
      // The spaces around the id are trimmed before the lookup; otherwise the merged customer
      // would pass as unknown.
      resolver.requireUnmerged(" " + b + " ");
      FAIL();
    } catch (const DatabaseException& e) {
      EXPECT_EQ(e.code(), "CUSTOMER_MERGED");
    }

    // An unknown id has no canonical customer but is still a family of itself, so a query over the
    // family keeps working. requireUnmerged objects to merged customers and not to missing ones,
    // hence blank and null pass too.
    const QString nobody = testId(499);
    EXPECT_EQ(resolver.canonicalOf(nobody), std::nullopt);
    EXPECT_EQ(resolver.canonicalOf(std::nullopt), std::nullopt);
    EXPECT_EQ(resolver.familyOf(nobody), std::vector<QString>{nobody});
    EXPECT_NO_THROW(resolver.requireUnmerged(nobody));
    EXPECT_NO_THROW(resolver.requireUnmerged(QStringLiteral("  ")));
    EXPECT_NO_THROW(resolver.requireUnmerged(std::nullopt));

    // Each customer now points at the other. Following such links without a check would not end,
    // so the resolver must notice the loop and throw.
    mergeInto(x, y);
    mergeInto(y, x);
    try {
      (void)resolver.canonicalOf(x);
      FAIL();
    } catch (const DatabaseException& e) {
      EXPECT_EQ(e.code(), "CUSTOMER_ALIAS_CYCLE");
    }
  });
}

TEST(CustomerPhone, KeepsTheDigitsOfEverySet) {
  // The plus sign, brackets, spaces and hyphen all go, leaving the digits in their order.
  EXPECT_EQ(normalizeCustomerPhone(QStringLiteral("+1 (23) 4-5")), QStringLiteral("12345"));
  EXPECT_EQ(normalizeCustomerPhone(QString::fromUtf8("٠١٢٣")), QStringLiteral("0123"));
  // Persian digits and an ASCII 3 in one string, with an Arabic decimal separator between them.
  // All digits end up as ASCII, so numbers typed on different keyboards compare equal.
  EXPECT_EQ(normalizeCustomerPhone(QString::fromUtf8("۰۱۲ ٫ 3")), QStringLiteral("0123"));
  // Input without a digit gives nullopt rather than an empty string, so two customers without a
  // usable number do not share a value.
  EXPECT_EQ(normalizeCustomerPhone(QStringLiteral("abc")), std::nullopt);
  EXPECT_EQ(normalizeCustomerPhone(QString()), std::nullopt);
  EXPECT_EQ(normalizeCustomerPhone(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace orvanta
