/*
 * Tests how sales history is read from the database: which returns count against a sale, who may
 * load a page, and which names and lines are shown with it. The repository tests store real rows
 * and check results, error codes and messages. The display tests build events by hand that point
 * at stored transactions through their source type and id, then read the lookup data for them.
 * They use large pages and mix in rows that match nothing, so both the matches and the gaps are
 * checked.
 */
#include "core/database/ledgers/settlement_allocations.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/products_table.h"
#include "core/utils/arabic_format.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transactions_table.h"
#include "features/sales_history/data/repositories/sales_history_repository_impl.h"
#include "features/sales_history/data/sales_history_display_data.h"
#include "features/sales_history/domain/entities/sale_return_status.h"

#include "support/dao_fixture.h"
#include "support/seeded_users.h"

#include <gtest/gtest.h>

namespace orvanta {
namespace {

// Leaves the source, customer and employee unset; tests that need the display lookup fill them in.
MoneyEvent event(const QString& id, const QString& kind, int64_t amount, std::optional<QString> original = std::nullopt) {
  MoneyEvent e;
  e.id = id;
  e.kind = kind;
  e.amount = amount;
  e.originalId = std::move(original);
  return e;
}

TEST(SaleReturnStatus, isTheShareOfTheSaleThatCameBack) {
  const MoneyEvent sale = event("s", "sale", 10000);
  // Returns carry negative amounts and name their sale in the original id. For a sale of 10000,
  // -4000 and -6000 add up to the whole and give full, while -4000 alone gives partial. A total of
  // -12000 exceeds the sale and gives no status, as does a return of another sale or a subject
  // that is not a sale.
  const struct {
    const char* name;
    MoneyEvent subject;
    std::vector<MoneyEvent> related;
    std::optional<SaleReturnStatus> status;
  } cases[] = {
      {"two returns making the whole", sale, {event("r1", "return", -4000, "s"), event("r2", "return", -6000, "s")}, SaleReturnStatus::full},
      {"one return of part", sale, {event("r1", "return", -4000, "s")}, SaleReturnStatus::partial},
      {"on account", event("s", "on_account_sale", 10000), {event("r1", "on_account_return", -10000, "s")}, SaleReturnStatus::full},
      {"a return of another sale", sale, {event("r1", "return", -4000, "other")}, std::nullopt},
      {"more back than sold", sale, {event("r1", "return", -12000, "s")}, std::nullopt},
      {"nothing back", sale, {}, std::nullopt},
      {"a debt collection", event("s", "debt_collection", 10000), {event("r1", "return", -4000, "s")}, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(returnStatus(MoneyEventDetail{c.subject, c.related}), c.status);
  }
}

class SalesHistoryData : public testing::DaoTest {
 protected:
  // The user and the product come first because the sales seeded later refer to them.
  void SetUp() override {
    admin = testing::seedUser(*db, {QStringLiteral("manager"), QStringLiteral("admin")});
    product = testing::newId();
    sync([&](AppDatabase& d) {
      d.products().insert(ProductsCompanion::insert(product, QStringLiteral("كولا"),
                                                    QStringLiteral("00000000-0000-0000-0000-000000000000"), 1000, 0, at, at));
    });
  }

  // Stores a card sale and returns its transaction id. Each line has quantity 2, a unit price of
  // half the amount and the full amount as its total. With more than one line the totals therefore
  // add up to more than the sale, which is fine where only the lines are read.
  QString seedSale(int64_t amount, int lines = 1) {
    const QString id = testing::newId();
    sync([&](AppDatabase& d) {
      d.transactions().insert(TransactionsCompanion::insert(id, QStringLiteral("sale"), amount, QStringLiteral("card"), admin, at, at));
      for (int i = 0; i < lines; ++i) {
        d.transactionItems().insert(TransactionItemsCompanion::insert(testing::newId(), id, product, QStringLiteral("كولا"), 2,
                                                                      amount / 2, amount, at));
      }
    });
    return id;
  }

  // One fixed moment for every row, so the ranges in the tests don't depend on the real clock.
  const DateTime at = DateTime::local(2026, 3, 14, 9, 0);
  QString admin, product;
  SalesHistoryRepositoryImpl repository{db};
};

TEST_F(SalesHistoryData, theRightIsCheckedOnEveryLoadAndErrorsKeepTheirMessage) {
  const QString sale = seedSale(1000);
  // One hour either side of the seeded moment, so the sale lies well inside the range.
  const DateRange day{at.addSeconds(-3600), at.addSeconds(3600)};
  const Result<MoneyEventPage> page = repository.load(admin, {}, day).result();
  ASSERT_TRUE(page.isOk()) << page.failure().toString().toStdString();
  ASSERT_EQ(page.value().events().size(), 1u);
  // The transaction's id is carried in sourceId, which is also what the display lookup goes by.
  EXPECT_EQ(page.value().events()[0].sourceId, sale);

  // The same range with its ends swapped comes back as a failure with its own message, not as an
  // empty page.
  const Result<MoneyEventPage> backwards = repository.load(admin, {}, {day.end, day.start}).result();
  ASSERT_TRUE(backwards.isFailure());
  EXPECT_EQ(backwards.failure().message(), "نهاية الفترة تسبق بدايتها");
  EXPECT_EQ(backwards.failure().code(), "VALIDATION_ERROR");

  const Result<MoneyEventDetail> missing = repository.getDetail(admin, QStringLiteral("nothing")).result();
  ASSERT_TRUE(missing.isFailure());
  EXPECT_EQ(missing.failure().message(), "لم يتم العثور على العملية");

  // Same user and range as the load that succeeded; only the stored flag differs. The refusal
  // shows that the right is read again on each load and not remembered from the first.
  sql("UPDATE users SET is_active = 0 WHERE id = ?", {admin});
  EXPECT_EQ(repository.load(admin, {}, day).result().failure().code(), "PERMISSION_DENIED");
  // The id "system" gets no exception; it is refused like the deactivated user.
  EXPECT_EQ(repository.load(QStringLiteral("system"), {}, day).result().failure().code(), "PERMISSION_DENIED");
}

TEST_F(SalesHistoryData, theDisplayLookupReadsNamesAndLinesForAFullPage) {
  std::vector<MoneyEvent> events;
  for (int i = 0; i < 450; ++i) {
    MoneyEvent e = event(QStringLiteral("e%1").arg(i), "sale", 1000);
    e.sourceType = QStringLiteral("transaction");
    // Only the last of the 450 sales has two lines, so a lookup that stopped partway through a
    // long page would miss it.
    e.sourceId = seedSale(1000, i == 449 ? 2 : 1);
    events.push_back(e);
  }
  events[0].employeeId = admin;
  // Points at a transaction that doesn't exist. It must get no entry and must not disturb the
  // others.
  MoneyEvent stranger = event("x", "sale", 5);
  stranger.sourceType = QStringLiteral("transaction");
  stranger.sourceId = QStringLiteral("unknown");
  events.push_back(stranger);
  const SalesHistoryDisplayData data = sync([&](AppDatabase& d) { return SalesHistoryDisplayData::read(d, events); });
  // One entry per sale, not per line: 451 events give 450 entries, as the stranger has none.
  EXPECT_EQ(data.items.size(), 450);
  ASSERT_EQ(data.items.value(events[449].sourceId).size(), 2u);
  // Shows the quantity and the line total: 2 at 500 piastres each is 1000, written as 10.00 in
  // Arabic digits.
  EXPECT_EQ(data.items.value(events[0].sourceId).at(0), QStringLiteral("كولا × ٢ — ١٠٫٠٠ ج.م"));
  EXPECT_EQ(data.employee(admin), "manager");
  // An id with no name and a missing id are told apart: the first reads as unavailable, the second
  // as not recorded. For customers, a missing id means a visitor.
  EXPECT_EQ(data.employee(QStringLiteral("gone")), "موظف غير متاح");
  EXPECT_EQ(data.employee(std::nullopt), "غير مسجل");
  EXPECT_EQ(data.customer(std::nullopt), "زائر");
  EXPECT_EQ(data.customer(QStringLiteral("gone")), "عميل غير متاح");
}

// A page reads the names of its own rows only; the customer filter finds the others by what is
// typed, "%" and "_" taken as typed.
TEST_F(SalesHistoryData, aPageReadsOnlyItsOwnNamesAndTheCustomerFilterSearchesTheRest) {
  const QString onPage = testing::newId(), percent = testing::newId(), underscore = testing::newId();
  const QString other = testing::seedUser(*db, {QStringLiteral("cashier2"), QStringLiteral("employee")});
  sync([&](AppDatabase& d) {
    d.customers().insert(CustomersCompanion::insert(onPage, QStringLiteral("منى السيد"), at, at));
    d.customers().insert(CustomersCompanion::insert(percent, QStringLiteral("أحمد 50%"), at, at));
    d.customers().insert(CustomersCompanion::insert(underscore, QStringLiteral("أحمد_علي"), at, at));
  });
  MoneyEvent sale = event("s", "sale", 1000);
  sale.customerId = onPage;
  sale.employeeId = admin;
  const SalesHistoryDisplayData data = sync([&](AppDatabase& d) { return SalesHistoryDisplayData::read(d, {sale}); });
  // Compares the whole map, so loading either of the other two customers would fail. The employees
  // are checked the same way against cashier2.
  EXPECT_EQ(data.customers, (QHash<QString, QString>{{onPage, QStringLiteral("منى السيد")}}));
  EXPECT_EQ(data.employees, (QHash<QString, QString>{{admin, QStringLiteral("manager")}}));

  using Choices = std::vector<std::pair<QString, QString>>;
  const auto search = [&](const QString& typed, int limit) {
    return sync([&](AppDatabase& d) { return SalesHistoryDisplayData::customerChoices(d, typed, limit); });
  };
  EXPECT_EQ(search(QStringLiteral("أحمد"), 50),
            (Choices{{percent, QStringLiteral("أحمد 50%")}, {underscore, QStringLiteral("أحمد_علي")}}));
  // Taken as SQL LIKE wildcards, "%" would match all three customers and "_" any name with at
  // least one character. Each must find only the name that contains it.
  EXPECT_EQ(search(QStringLiteral("%"), 50), (Choices{{percent, QStringLiteral("أحمد 50%")}}));
  EXPECT_EQ(search(QStringLiteral("_"), 50), (Choices{{underscore, QStringLiteral("أحمد_علي")}}));
  // Three customers exist, so getting two also shows that the limit is applied.
  EXPECT_EQ(search(QStringLiteral("  "), 2).size(), 2u);  // blank: the first ones by name
  EXPECT_TRUE(search(QStringLiteral("سمير"), 50).empty());
  const Choices employees = sync([&](AppDatabase& d) { return SalesHistoryDisplayData::employeeChoices(d); });
  const auto cashier = std::find(employees.begin(), employees.end(), std::pair{other, QStringLiteral("cashier2")});
  const auto manager = std::find(employees.begin(), employees.end(), std::pair{admin, QStringLiteral("manager")});
  // find gives end for a missing name, so both are checked before their positions are compared.
  // The cashier must come before the manager.
  EXPECT_TRUE(cashier != employees.end() && manager != employees.end() && cashier < manager);
}

// Settlements found by their ids among many: only those whose snapshot kept a membership
// discount get its line, whatever the other rows of the page are.
TEST_F(SalesHistoryData, theDisplayLookupFindsTheMembershipDiscountOfEachSettlementOnThePage) {
  std::vector<MoneyEvent> events;
  QString member, plain;
  sync([&](AppDatabase& d) {
    for (int i = 0; i < 250; ++i) {
      const QString id = testing::newId();
      TransactionsCompanion row = TransactionsCompanion::insert(id, QStringLiteral("session_settlement"), 4500,
                                                                QStringLiteral("cash"), admin, at, at);
      SettlementAllocations snapshot;
      snapshot.timeNet = 4000;
      snapshot.timeTax = 500;
      // Just two of the 250 settlements keep a discount, one near each end, so the lookup has to
      // match by id across the whole page.
      if (i == 7 || i == 240) {
        snapshot.memberDiscount = 450;
        snapshot.memberDiscountPercent = 10;
      }
      // The snapshot travels in the transaction's notes, so it has to be written before the row is
      // inserted. Its net of 4000 and tax of 500 add up to the row's 4500.
      row.notes = snapshot.settlementNotes();
      d.transactions().insert(row);
      if (i == 240) member = id;
      if (i == 3) plain = id;
      MoneyEvent e = event(QStringLiteral("t%1").arg(i), "session_settlement", 4500);
      e.sourceType = QStringLiteral("transaction");
      e.sourceId = id;
      events.push_back(e);
    }
  });
  // A sale among them has no snapshot to read.
  MoneyEvent sale = event("s", "sale", 1000);
  sale.sourceType = QStringLiteral("transaction");
  sale.sourceId = seedSale(1000);
  events.push_back(sale);
  const SalesHistoryDisplayData data = sync([&](AppDatabase& d) { return SalesHistoryDisplayData::read(d, events); });
  // Settlements without a discount get no entry at all, rather than a zero one.
  EXPECT_EQ(data.memberDiscounts.size(), 2);
  // 450 piastres shows as 4.50 behind a true minus sign, U+2212, not a hyphen.
  EXPECT_EQ(data.memberDiscounts.value(member), QStringLiteral("خصم العضوية ") + formatPercent(10.0) + QStringLiteral("  ") +
                                                    QChar(0x2212) + QStringLiteral("٤٫٥٠ ج.م"));
  EXPECT_FALSE(data.memberDiscounts.contains(plain));
  EXPECT_FALSE(data.memberDiscounts.contains(sale.sourceId));
}

}  // namespace
}  // namespace orvanta
