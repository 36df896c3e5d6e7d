#pragma once

#include "core/database/tables/audit_logs_table.h"
#include "core/database/tables/shifts_table.h"
#include "core/database/tables/user_permission_grants_table.h"
#include "core/error/result.h"
#include "core/utils/id_generator.h"
#include "features/inventory/stock_engine_fixture.h"
#include "features/purchasing/data/datasources/purchasing_local_data_source.h"
#include "features/purchasing/data/repositories/purchasing_repository_impl.h"

#include "support/fake_clock.h"
#include "support/seeded_users.h"

#include <atomic>

#include <stdexcept>

namespace orvanta::testing {

// What a purchasing call answered: the value of a success (a failure fails the test and stops
// it), or the failure of a refusal (a success fails the test).
template <class T>
T succeeded(Future<T> future) {
  Result<T> result = future.result();
  if (result.isFailure()) {
    ADD_FAILURE() << "expected a success, got " << ::testing::PrintToString(result.failure());
    throw std::runtime_error("purchasing call failed");
  }
  return std::move(result).value();
}

template <class T>
Failure failed(Future<T> future) {
  Result<T> result = future.result();
  if (result.isOk()) {
    ADD_FAILURE() << "expected a failure, got a success";
    return UnexpectedFailure(QStringLiteral("none"));
  }
  return result.failure();
}

// A shop with an administrator and an employee, products, the real stock engine and the
// purchasing repository over a fake clock that the tests move.
class PurchasingTest : public StockEngineTest {
 protected:
  void SetUp() override {
    admin = orvanta::testing::seedUser(*db, {QStringLiteral("manager"), QStringLiteral("admin"), true, false, QStringLiteral("hash")});
    employee = orvanta::testing::seedUser(*db, {QStringLiteral("clerk"), QStringLiteral("employee"), true, false, QStringLiteral("hash")});
  }

  DateTime now() const { return DateTime::fromQDateTime(clock->now()).toLocal(); }
  void setNow(const DateTime& at) { clock->set(at.toQDateTime()); }

  QString newKey() const { return newUuidV4(); }

  // A product with no stock yet.
  QString product() { return seedProduct(0, 0, "empty"); }

  QString supplier(const QString& name = QStringLiteral("Nile Foods")) {
    return succeeded(repository->createSupplier(admin, name, std::nullopt, std::nullopt)).id;
  }

  PurchaseInvoice invoice(const QString& supplierId, const std::vector<PurchaseInvoiceLineInput>& lines,
                          const std::optional<QString>& reference = std::nullopt) {
    return succeeded(repository->createPurchaseInvoice(admin, newKey(), supplierId, lines, reference, std::nullopt));
  }

  PurchaseReceipt receive(const PurchaseInvoice& invoice, const std::vector<ReceiptLineInput>& lines) {
    return succeeded(repository->receiveGoods(admin, newKey(), invoice.id, lines));
  }

  // The line of `invoice` that orders `productId`.
  static const PurchaseInvoiceLine& lineOf(const PurchaseInvoice& invoice, const QString& productId) {
    for (const PurchaseInvoiceLine& line : invoice.lines) {
      if (line.productId == productId) return line;
    }
    throw std::runtime_error("no line for that product");
  }

  // A supplier owed `amount` piastres: one invoice of one unit received in full.
  QString owedSupplier(int64_t amount, const QString& name = QStringLiteral("Delta Trading")) {
    const QString id = supplier(name);
    const PurchaseInvoice ordered = invoice(id, {{product(), 1, amount}});
    (void)receive(ordered, {{ordered.lines.front().id, 1}});
    return id;
  }

  QString openShift() {
    const QString id = newUuidV4();
    sync([&](AppDatabase& d) { d.shifts().insert(ShiftsCompanion::insert(id, admin, 10000, now(), now(), now())); });
    return id;
  }

  // A per-user override stored for `userId`.
  void storeOverride(const QString& userId, Permission permission, bool granted) {
    sync([&](AppDatabase& d) {
      d.userPermissionGrants().insert(UserPermissionGrantsCompanion::insert(userId, permissionName(permission), granted));
    });
  }

  std::vector<AuditLogModel> auditRows(const QString& action) {
    return sync([&](AppDatabase& d) { return d.auditLogs().list("WHERE action = ? ORDER BY rowid", {action}); });
  }

  // Row counts of every table a purchasing write touches, to show that a refusal wrote nothing.
  std::vector<int64_t> footprint() {
    std::vector<int64_t> counts;
    for (const char* table : {"suppliers", "purchase_invoices", "purchase_invoice_lines", "purchase_receipts",
                              "purchase_receipt_lines", "supplier_payments", "transactions", "inventory_movements",
                              "inventory_value_events", "audit_logs"}) {
      counts.push_back(count(table));
    }
    counts.push_back(sync([](AppDatabase& d) {
      return d.selectOne("SELECT COALESCE(SUM(received_qty), 0) + (SELECT COALESCE(SUM(quantity), 0) FROM products) "
                         "FROM purchase_invoice_lines")
          ->at(0)
          .toInt();
    }));
    return counts;
  }

  std::shared_ptr<test::FakeClock> clock = std::make_shared<test::FakeClock>(kNow.toQDateTime());
  std::shared_ptr<MwaStockWriter> stock = std::make_shared<MwaStockWriter>(*db, store);
  // Ids in the order they are made, so rows ordered by id are in the order they were written.
  std::shared_ptr<std::atomic<int>> madeIds = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<const PurchasingLocalDataSource> source = std::make_shared<PurchasingLocalDataSource>(
      *db, stock,
      [made = madeIds] { return QStringLiteral("a0000000-0000-4000-8000-%1").arg(++*made, 12, 10, QLatin1Char('0')); },
      clock);
  std::shared_ptr<PurchasingRepositoryImpl> repository = std::make_shared<PurchasingRepositoryImpl>(db, source);
  QString admin;
  QString employee;
};

}  // namespace orvanta::testing
