/*
 * Sets up a cafeteria repository over a test database and gives tests short calls into it. SetUp
 * chains the parts: the value pool store feeds the stock writer, and the repository takes that
 * writer with the sync queue, the tax policy and the clock. Helpers that create, move or complete
 * orders go through the repository and wait for its future, while those that read stock, status or
 * row counts query the database directly, so a test can compare what was answered with what was
 * stored.
 */
#pragma once

#include "core/database/daos/cafeteria_orders_dao.h"
#include "core/database/tables/customers_table.h"
#include "core/database/tables/products_table.h"
#include "core/services/sync_queue.h"
#include "features/cafeteria/data/repositories/cafeteria_repository_impl.h"
#include "features/cafeteria/domain/usecases/cafeteria_usecases.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"

#include "features/sessions/data/session_fixture.h"
#include "support/await_future.h"

namespace orvanta::testing {

// The lounge of SessionFixture with the cafeteria over the real stock engine, a counting sync
// queue, and products in stock at a verified cost of 300 piastres a unit.
class CafeteriaFixture : public SessionFixture {
 protected:
  void SetUp() override {
    // The base set-up must come first: the database, clock and tax policy used below are not
    // created here.
    SessionFixture::SetUp();
    // The store asks the fixture's clock on each call, so advancing that clock in a test reaches
    // it too.
    store = std::make_shared<InventoryValuePoolStore>(*db, [this] { return DateTime::fromQDateTime(clock->now()); });
    stock = std::make_shared<MwaStockWriter>(*db, store);
    cafeteria = std::make_shared<CafeteriaRepositoryImpl>(db, stock, taxPolicy, syncQueue, clock);
    cola = seedProduct(QStringLiteral("كولا"), 10);
    tea = seedProduct(QStringLiteral("شاي"), 10);
    cake = seedProduct(QStringLiteral("كيك"), 10);
  }

  QString seedProduct(const QString& name, int64_t quantity, int64_t unitCost = 300) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      ProductsCompanion row = ProductsCompanion::insert(id, name, QStringLiteral("00000000-0000-0000-0000-000000000000"),
                                                        1000, unitCost, DateTime::now(), DateTime::now());
      row.quantity = quantity;
      // The pool value has to agree with quantity times unit cost: 10 units at 300 give 3000.
      row.inventoryValueTotal = quantity * unitCost;
      row.inventoryValuationStatus = QStringLiteral("verified");
      d.products().insert(row);
    });
    return id;
  }

  int64_t count(const std::string& sqlText, const SqlArgs& args = {}) {
    // Takes the first column of the first row, so the query must return a row; stockOf therefore
    // needs a product that exists.
    return sync([&](AppDatabase& d) { return d.select(sqlText, args).front().at(0).toInt(); });
  }

  int64_t rows(const char* table) { return count(std::string("SELECT COUNT(*) FROM ") + table); }

  int64_t stockOf(const QString& productId) {
    return count("SELECT quantity FROM products WHERE id = ?", {productId});
  }

  static OrderItem line(const QString& productId, int64_t quantity, int64_t unitPrice,
                        const QString& name = QStringLiteral("صنف")) {
    return {productId, name, quantity, unitPrice, quantity * unitPrice, {}};
  }

  Result<CafeteriaOrder> create(const std::vector<OrderItem>& items, const std::optional<QString>& sessionId,
                                const std::optional<QString>& name = QStringLiteral("زائر"),
                                const std::optional<QString>& requestId = std::nullopt,
                                const std::optional<QString>& by = std::nullopt) {
    int64_t total = 0;
    for (const OrderItem& item : items) total += item.total;
    // A session id suppresses the customer name, so a tab order is created without one.
    return await(cafeteria->createOrder(sessionId ? std::nullopt : name, by.value_or(employee), items, requestId,
                                        sessionId, total));
  }

  CafeteriaOrder order(const std::vector<OrderItem>& items, const std::optional<QString>& sessionId = std::nullopt) {
    Result<CafeteriaOrder> r = create(items, sessionId);
    // For tests that take creation for granted; those expecting a refusal call create and inspect
    // the result.
    if (r.isFailure()) ADD_FAILURE() << r.failure().toString().toStdString();
    return std::move(r).value();
  }

  Result<CafeteriaOrder> move(const QString& orderId, OrderStatus status, const std::optional<QString>& by = std::nullopt) {
    return await(cafeteria->updateOrderStatus(orderId, status, by.value_or(employee)));
  }

  Result<CafeteriaOrder> complete(const QString& orderId, PaymentMethodKind method = PaymentMethodKind::cash,
                                  const std::optional<QString>& customerId = std::nullopt,
                                  std::optional<int64_t> rate = std::nullopt,
                                  const std::optional<CreditOverride>& override = std::nullopt) {
    // The acting user is fixed to the employee here; completing as somebody else goes through
    // move.
    return await(cafeteria->completeOrder(orderId, employee, method, customerId, override, rate));
  }

  QString statusOf(const QString& orderId) {
    return sync([&](AppDatabase& d) { return d.cafeteriaOrders().lookup("WHERE id = ?", {orderId})->status; });
  }

  std::shared_ptr<InventoryValuePoolStore> store;
  std::shared_ptr<MwaStockWriter> stock;
  // GoogleTest builds a new fixture object for each test, so the queued count starts again with
  // each one.
  std::shared_ptr<SyncQueue> syncQueue = std::make_shared<SyncQueue>([] { return true; });
  std::shared_ptr<CafeteriaRepositoryImpl> cafeteria;
  QString cola, tea, cake;
};

}  // namespace orvanta::testing
