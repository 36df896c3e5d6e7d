/*
 * Gives point-of-sale tests a ready shop: two users, a fake clock, a stock writer and a
 * repository, all over one test database. The seed helpers insert rows directly, line and cart
 * build a request whose amounts agree, and ok, failureOf and codeOf wait for the future and unpack
 * its result. The remaining helpers read back counts, stock and transactions. The repository and
 * the seeded rows take their time from the same clock, so advancing it moves both.
 */
#pragma once

#include "core/database/tables/customers_table.h"
#include "core/database/tables/loyalty_entries_table.h"
#include "core/database/tables/products_table.h"
#include "core/database/tables/settings_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "core/database/tables/transaction_tenders_table.h"
#include "core/database/tables/transactions_table.h"
#include "core/database/daos/transaction_tenders_dao.h"
#include "features/customers/domain/services/loyalty_settings_keys.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/pos/data/repositories/pos_repository_impl.h"

#include "support/dao_fixture.h"
#include "support/fake_clock.h"
#include "support/seeded_users.h"

namespace orvanta::testing {

// The category that seedProduct files its products under.
inline const QString kGeneralCategoryId = QStringLiteral("00000000-0000-0000-0000-000000000000");

// A shop with an administrator, a cashier, products in stock at known costs, the stock engine
// and the point-of-sale repository over a fake clock (no printer unless a test adds one).
class PosFixture : public DaoTest {
 protected:
  // Users come before rebuild, and employee must be set before cart is called, since it copies
  // that id into the request.
  void SetUp() override {
    admin = orvanta::testing::seedUser(*db, {QStringLiteral("manager"), QStringLiteral("admin")});
    employee = orvanta::testing::seedUser(*db, {QStringLiteral("cashier"), QStringLiteral("employee")});
    rebuild();
  }

  // Replaces the repository while keeping the same database, stock writer and clock, so rows
  // already seeded stay usable. A test that needs printing calls it again with a job repository
  // and a dispatcher.
  void rebuild(std::shared_ptr<PrintJobRepository> jobs = nullptr, std::shared_ptr<ReceiptPrintDispatcher> printer = nullptr) {
    repository = std::make_shared<POSRepositoryImpl>(POSRepositoryImpl::Dependencies{db, stock, clock, nullptr, jobs, printer});
  }

  // Reads the fake clock on each call, so rows seeded after an advance carry the later time.
  DateTime now() const { return DateTime::fromQDateTime(clock->now()); }

  // A product with `quantity` units worth `value` piastres in stock.
  QString seedProduct(const QString& name, int64_t price, int64_t quantity = 20, int64_t value = 12000) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      ProductsCompanion row = ProductsCompanion::insert(id, name, kGeneralCategoryId, price, 0, now(), now());
      row.quantity = quantity;
      // Value is for the whole stock, not for one unit: 12000 over 20 units makes a unit cost of
      // 600. It is stored as given, so pass 0 along with a quantity of 0.
      row.inventoryValueTotal = value;
      row.inventoryValuationStatus = quantity > 0 ? QStringLiteral("verified") : QStringLiteral("empty");
      d.products().insert(row);
    });
    return id;
  }

  // The shift belongs to the cashier, the same employee that cart puts on a sale.
  QString openShift() {
    const QString id = newId();
    sync([&](AppDatabase& d) { d.shifts().insert(ShiftsCompanion::insert(id, employee, 0, now(), now(), now())); });
    return id;
  }

  // By default the customer may not buy on credit. Pass credit, a limit in piastres and the days
  // until payment for on-account sales.
  QString seedCustomer(bool credit = false, int64_t limit = 0, std::optional<int64_t> termsDays = std::nullopt) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      CustomersCompanion row = CustomersCompanion::insert(id, QStringLiteral("منى"), now(), now());
      row.creditEnabled = credit;
      row.creditLimit = limit;
      row.creditTermsDays = termsDays;
      d.customers().insert(row);
    });
    return id;
  }

  // Loyalty on: one point per pound paid, a point worth `pointValue` piastres; `points` given.
  void enableLoyalty(const QString& customerId, int64_t points, int64_t pointValue = 100) {
    // The four settings are inserted, not updated, so call this once per test; a second call would
    // insert the same keys again.
    sync([&](AppDatabase& d) {
      d.settings().insert(SettingsCompanion::insert(loyalty_keys::enabled, QStringLiteral("true"), QStringLiteral("bool"), now()));
      d.settings().insert(SettingsCompanion::insert(loyalty_keys::pointsPerUnit, QStringLiteral("1"), QStringLiteral("int"), now()));
      d.settings().insert(SettingsCompanion::insert(loyalty_keys::unitPiastres, QStringLiteral("100"), QStringLiteral("int"), now()));
      d.settings().insert(SettingsCompanion::insert(loyalty_keys::pointValuePiastres, QString::number(pointValue),
                                                    QStringLiteral("int"), now()));
      // The opening balance is an "adjust" entry, so tests that count "earn" or "redeem" entries
      // see only what sales wrote.
      LoyaltyEntriesCompanion entry = LoyaltyEntriesCompanion::insert(newId(), customerId, QStringLiteral("adjust"), points,
                                                                      QStringLiteral("seed:") + customerId, now());
      entry.reason = QStringLiteral("رصيد افتتاحي");
      d.loyaltyEntries().insert(entry);
    });
  }

  // The total is always quantity * unitPrice, even for zero or negative values. A test that wants
  // a line that disagrees with itself has to build the SaleItem by hand.
  static SaleItem line(const QString& productId, int64_t quantity, int64_t unitPrice, const QString& name = QStringLiteral("صنف")) {
    return SaleItem{std::nullopt, std::nullopt, productId, name, quantity, unitPrice, quantity * unitPrice, 0, 0};
  }

  // A cart of `items` with `tax`, paid by `method`.
  ProcessSaleParams cart(std::vector<SaleItem> items, int64_t tax, PaymentMethodKind method = PaymentMethodKind::card) {
    ProcessSaleParams p;
    // Must come before the move below, which leaves the vector without its items.
    for (const SaleItem& item : items) p.subtotal += item.total;
    p.items = std::move(items);
    p.tax = tax;
    // Lines of 1000 and 500 with a tax of 210 give a subtotal of 1500 and a total of 1710. Tests
    // change single fields afterwards to break the sum.
    p.total = p.subtotal + tax;
    p.paymentMethod = method;
    p.employeeId = employee;
    return p;
  }

  // Waits for the future and returns the value. A failure is recorded with ADD_FAILURE, because
  // the ASSERT macros can only be used in functions returning void.
  template <class T>
  static T ok(const QFuture<Result<T>>& future) {
    Result<T> r = future.result();
    if (r.isFailure()) ADD_FAILURE() << r.failure().toString().toStdString();
    return std::move(r).value();
  }

  // "<code>: <message>" of a failed future, "" on success.
  template <class T>
  static QString failureOf(const QFuture<Result<T>>& future) {
    const Result<T> r = future.result();
    return r.isFailure() ? r.failure().code() + QStringLiteral(": ") + r.failure().message() : QString();
  }

  // An empty string means success, so comparing with "" asserts that the call went through.
  template <class T>
  static QString codeOf(const QFuture<Result<T>>& future) {
    const Result<T> r = future.result();
    return r.isFailure() ? r.failure().code() : QString();
  }

  // Both texts are joined into the SQL as they stand, with no bound arguments. The default "1" is
  // true for every row.
  int64_t count(const std::string& table, const std::string& where = "1") {
    return sync([&](AppDatabase& d) { return d.selectOne("SELECT COUNT(*) FROM " + table + " WHERE " + where)->at(0).toInt(); });
  }

  // The product must exist, since the lookup result is dereferenced without a check. A product
  // flagged as deleted is still found.
  int64_t stockOf(const QString& productId) {
    return sync([&](AppDatabase& d) { return d.products().lookup("WHERE id = ?", {productId})->quantity; });
  }

  std::vector<TransactionModel> rowsWhere(const std::string& clause, const SqlArgs& args = {}) {
    return sync([&](AppDatabase& d) { return d.transactions().list(clause, args); });
  }

  // Members are initialised in the order declared, so clock, store and stock must stay in this
  // order: each is used by a later one. The initialisers also use db, which the base class must
  // therefore have ready before SetUp runs.
  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>();
  std::shared_ptr<InventoryValuePoolStore> store =
      std::make_shared<InventoryValuePoolStore>(*db, [c = clock] { return DateTime::fromQDateTime(c->now()); });
  std::shared_ptr<MwaStockWriter> stock = std::make_shared<MwaStockWriter>(*db, store);
  QString admin, employee;
  // Set by rebuild, so it is null until SetUp has run.
  std::shared_ptr<POSRepositoryImpl> repository;
};

}  // namespace orvanta::testing
