/*
 * Gives the ledger tests a small known database and short ways to fill it. SetUp() stores the rows
 * that everything else refers to by id, and each test then adds its own through the static
 * writers, inside sync(). The writers are independent: money() stores a transaction alone, and its
 * product lines, tender shares or session exist only if the test also calls item(), tender() or
 * session() with matching ids.
 */
#pragma once

#include "core/database/app_database.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/resources_table.h"
#include "core/database/tables/sessions_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transaction_tenders_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/tables/users_table.h"

#include "support/table_fixture.h"

namespace orvanta::testing {

// A file with one employee, one customer, one device and one product, and writers for the money
// rows the ledgers read, all on 10 March 2024.
class LedgerFixture : public TableFixture {
 protected:
  // Ids 1 to 4 belong to the seeded rows, so tests number their own rows differently.
  static inline const QString kUser = testId(1);
  static inline const QString kCustomer = testId(2);
  static inline const QString kResource = testId(3);
  static inline const QString kProduct = testId(4);
  static DateTime day(int hour, int minute = 0) { return DateTime::local(2024, 3, 10, hour, minute); }

  void SetUp() override {
    sync([](AppDatabase& d) {
      // Before the default time of every writer below, so the seeded rows are older than the money
      // rows.
      const DateTime t = day(8);
      d.users().insert(UsersCompanion::insert(kUser, "cashier", "hash", "employee", t, t));
      d.customers().insert(CustomersCompanion::insert(kCustomer, "Mona", t, t));
      d.resources().insert(ResourcesCompanion::insert(kResource, "PS5-1", "ps5", "available", 4000, t, t));
      d.products().insert(ProductsCompanion::insert(kProduct, "Cola", "cat", 1500, 900, t, t));
    });
  }

  // Tests fill this by position, so a new field belongs at the end; placed earlier, it would shift
  // the values of existing calls. The amount is stored with the sign given, and expenses and
  // returns are passed as negative.
  struct Money {
    QString id;
    const char* type;
    int64_t amount;
    const char* method = "cash";
    int64_t tax = 0;
    DateTime at = day(12);
    std::optional<QString> key = std::nullopt;
    std::optional<QString> notes = std::nullopt;
    std::optional<QString> sessionId = std::nullopt;
    std::optional<QString> originalSaleId = std::nullopt;
    bool deleted = false;
  };

  static void money(AppDatabase& d, const Money& m) {
    TransactionsCompanion c =
        TransactionsCompanion::insert(m.id, QLatin1String(m.type), m.amount, QLatin1String(m.method), kUser, m.at, m.at);
    c.tax = m.tax;
    c.idempotencyKey = m.key;
    c.notes = m.notes;
    c.sessionId = m.sessionId;
    c.originalSaleId = m.originalSaleId;
    c.isDeleted = m.deleted;
    // These two kinds concern a customer's debt, so they are tied to the seeded customer; other
    // rows keep no customer.
    if (QLatin1String(m.method) == QLatin1String("on_account") || QLatin1String(m.type) == QLatin1String("debt_collection")) {
      c.customerId = kCustomer;
    }
    d.transactions().insert(c);
  }

  // The cost is for the whole line, not for one unit: two units at 900 are passed as 1800. A
  // returned line has a negative quantity, so -1 gives a line total of -1500.
  static void item(AppDatabase& d, const QString& id, const QString& transactionId, int64_t quantity,
                   std::optional<int64_t> cost, std::optional<QString> basis = QStringLiteral("moving_weighted_average_verified")) {
    TransactionItemsCompanion c =
        TransactionItemsCompanion::insert(id, transactionId, kProduct, "Cola", quantity, 1500, quantity * 1500, day(12));
    c.totalCostSnapshot = cost;
    // A line of unknown cost has no basis either, whatever the caller passed.
    c.costBasis = cost ? basis : std::nullopt;
    d.transactionItems().insert(c);
  }

  // Nothing here compares the shares with their transaction, so the caller has to make them add
  // up, as 1000 and 2000 do for a row of 3000.
  static void tender(AppDatabase& d, const QString& id, const QString& transactionId, int64_t ordinal, const char* method,
                     int64_t amount) {
    d.transactionTenders().insert(
        TransactionTendersCompanion::insert(id, transactionId, ordinal, QLatin1String(method), amount, day(12), day(12)));
  }

  static void session(AppDatabase& d, const QString& id, int64_t totalCost, DateTime end = day(14),
                      const char* status = "completed") {
    SessionsCompanion s = SessionsCompanion::insert(id, kResource, "Guest", day(11), QLatin1String(status), day(11), end);
    // Set for every status, so a session passed as "active" still has an end time and differs from
    // a completed one by its status alone.
    s.endTime = end;
    s.totalCost = totalCost;
    d.sessions().insert(s);
  }
};

}  // namespace orvanta::testing
