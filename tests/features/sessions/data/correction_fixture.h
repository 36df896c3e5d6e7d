/*
 * Adds to the session fixture what a settlement correction works on, and short calls to issue one
 * and read back its rows. The pieces build on each other: a charge needs product ids, the snapshot
 * lines of a settlement need the item ids returned by the charge, and a credit note needs the
 * session they belong to. These rows go straight into the tables, so a test picks the amounts
 * itself and has to keep them consistent. The repository and the data source are given the same
 * audit log, stock writer, hooks and clock, so a test can work through either.
 */
#pragma once

#include "core/database/daos/transaction_tenders_dao.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/transaction_items_table.h"
#include "features/inventory/data/datasources/inventory_value_pool_store.h"
#include "features/inventory/data/datasources/mwa_stock_writer.h"
#include "features/sessions/data/datasources/settlement_correction_local_data_source.h"
#include "features/sessions/data/repositories/settlement_correction_repository_impl.h"
#include "core/database/ledgers/settlement_allocations.h"
#include "core/database/ledgers/settlement_correction_hook.h"

#include "features/sessions/data/session_fixture.h"
#include "support/await_future.h"

namespace orvanta::testing {

// A completed session with a settlement seeded row by row, products with stock behind its
// lines, and the correction repository over the real stock writer.
class CorrectionFixture : public SessionFixture {
 protected:
  // The order matters: the base creates the users and the audit log used below, the store must
  // exist before the stock writer, and the writer before the repository.
  void SetUp() override {
    SessionFixture::SetUp();
    generalCategory = newId();
    sync([&](AppDatabase& d) {
      d.categories().insert(CategoriesCompanion::insert(generalCategory, QStringLiteral("عام"), DateTime::now(), DateTime::now()));
    });
    // The store reads DateTime::now(), not the fake clock that the repository gets, so its times
    // do not follow a clock moved by a test.
    store = std::make_shared<InventoryValuePoolStore>(*db, [] { return DateTime::now(); });
    // Built from the concrete pointer, the shared_ptr remembers to destroy a MwaStockWriter
    // although it is held as the port.
    stock = std::shared_ptr<StockMutationPort>(new MwaStockWriter(*db, store));
    rebuildRepository();
  }

  // Replaces `corrections` with a new repository over the current members. SetUp calls it without
  // print parts; a test can call it again to supply them or after filling `hooks`.
  void rebuildRepository(std::shared_ptr<PrintJobRepository> jobs = nullptr,
                         std::shared_ptr<ReceiptPrintDispatcher> dispatcher = nullptr) {
    corrections = std::make_shared<SettlementCorrectionRepositoryImpl>(db, audit, stock, hooks, nullptr, std::move(jobs),
                                                                       std::move(dispatcher), clock);
  }

  // Bound to the database passed in, so a test can call the data source inside its own database
  // callback; the result should not be kept beyond that.
  SettlementCorrectionLocalDataSource source(AppDatabase& d) const {
    return SettlementCorrectionLocalDataSource(d, clock, audit, stock, hooks);
  }

  // A product with `quantity` in stock worth `value`.
  QString seedProduct(const QString& name, int64_t quantity, int64_t value) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      ProductsCompanion row = ProductsCompanion::insert(id, name, generalCategory, 1000, 500, DateTime::now(), DateTime::now());
      // `value` is the worth of the whole stock, not of a unit: 10 units with a value of 4000
      // stand at 400 each. The cost of 500 above is fixed and is not derived from it.
      row.quantity = quantity;
      row.inventoryValueTotal = value;
      row.inventoryValuationStatus = QString::fromLatin1(quantity == 0 ? "empty" : "verified");
      d.products().insert(row);
    });
    return id;
  }

  // The lookup is dereferenced directly, so the product must exist.
  int64_t stockOf(const QString& productId) {
    return sync([&](AppDatabase& d) { return d.products().lookup("WHERE id = ?", {productId})->quantity; });
  }

  // A session that ran and is now completed, without going through the end.
  QString completedSession(const std::optional<QString>& customerId = std::nullopt) {
    const Session s = customerId ? startFor(*customerId) : start();
    complete(s.id);
    return s.id;
  }

  void complete(const QString& sessionId) {
    // The end is set equal to the start, which gives the session no duration; what it owes comes
    // from the rows a test seeds.
    sql("UPDATE sessions SET status = 'completed', end_time = start_time WHERE id = ?", {sessionId});
    // Frees the fixture's single resource, so that another session can be started on it.
    sql("UPDATE resources SET status = 'available' WHERE id = ?", {resource});
  }

  // A tab charge of the session with one item per product: (product, units, total, cost).
  struct ChargeItem {
    QString productId;
    int64_t units = 1;
    int64_t total = 0;
    // Covers all units of the item together. When unset, the item is stored with neither a cost
    // snapshot nor a cost basis.
    std::optional<int64_t> cost;
  };
  // Returns the item ids in the order of `items`; they serve as the refs of the snapshot lines.
  // The charge's amount is the sum of the item totals.
  std::vector<QString> seedCharge(const QString& sessionId, const std::vector<ChargeItem>& items) {
    const QString chargeId = newId();
    std::vector<QString> refs;
    sync([&](AppDatabase& d) {
      int64_t amount = 0;
      for (const ChargeItem& i : items) amount += i.total;
      auto charge = TransactionsCompanion::insert(chargeId, QStringLiteral("session_charge"), amount,
                                                  QStringLiteral("session_tab"), employee, DateTime::now(), DateTime::now());
      charge.sessionId = std::optional<QString>(sessionId);
      d.transactions().insert(charge);
      for (const ChargeItem& i : items) {
        refs.push_back(newId());
        // The unit price is an integer division, so `units` must not be 0, and a total of 1000
        // over 3 units gives 333 while the total stays 1000.
        auto item = TransactionItemsCompanion::insert(refs.back(), chargeId, i.productId, QStringLiteral("منتج"), i.units,
                                                      i.total / i.units, i.total, DateTime::now());
        if (i.cost) {
          item.totalCostSnapshot = std::optional<int64_t>(*i.cost);
          item.costBasis = std::optional<QString>(QStringLiteral("moving_weighted_average"));
        }
        d.transactionItems().insert(item);
      }
    });
    // Holds the latest charge only; a test that seeds several has to copy the id in between.
    lastChargeId = chargeId;
    return refs;
  }

  // The settlement row of a session with `snapshot` in its notes (none: notes without one).
  QString seedSettlement(const QString& sessionId, int64_t amount, int64_t tax, const QString& method,
                         const std::optional<SettlementAllocations>& snapshot,
                         const std::optional<QString>& customerId = std::nullopt,
                         const std::optional<QString>& notes = std::nullopt) {
    const QString id = newId();
    sync([&](AppDatabase& d) {
      auto row = TransactionsCompanion::insert(id, QStringLiteral("session_settlement"), amount, method, employee,
                                               DateTime::now(), DateTime::now());
      row.tax = tax;
      // The key is derived from the session id, so two settlements seeded for one session would
      // carry the same key.
      row.idempotencyKey = std::optional<QString>(QStringLiteral("session-settlement:") + sessionId);
      row.sessionId = std::optional<QString>(sessionId);
      row.customerId = customerId;
      // Notes passed by the caller win over the snapshot; with neither, the bare prefix is stored,
      // which gives a settlement without allocations.
      row.notes = std::optional<QString>(notes ? *notes
                                               : snapshot ? snapshot->settlementNotes()
                                                          : SettlementAllocations::kSettlementNotesPrefix);
      d.transactions().insert(row);
    });
    return id;
  }

  static SettlementLineSnapshot line(const QString& ref, const QString& productId, const QString& name, int64_t quantity,
                                     int64_t net, int64_t tax, bool restockable = true,
                                     std::optional<QString> orderId = std::nullopt) {
    // The unit price is derived from the net amount, 225 for 900 over 4, and set to 0 for a
    // quantity of 0 to avoid dividing by zero.
    return {ref, productId, name, quantity, quantity == 0 ? 0 : net / quantity, net, tax, restockable, std::move(orderId)};
  }

  // The "return" rows of a settlement, oldest first.
  std::vector<TransactionModel> returnRows(const QString& settlementId) {
    return sync([&](AppDatabase& d) {
      // Sorted by rowid, which follows insertion, because rows written at the same clock reading
      // would have no order by time.
      return d.transactions().list("WHERE type = 'return' AND original_sale_id = ? ORDER BY rowid", {settlementId});
    });
  }

  std::vector<TransactionItemModel> itemsOf(const QString& transactionId) {
    return sync([&](AppDatabase& d) {
      return d.transactionItems().list("WHERE transaction_id = ? ORDER BY rowid", {transactionId});
    });
  }

  int64_t countOf(const std::string& sqlText, const SqlArgs& args = {}) {
    return sync([&](AppDatabase& d) { return d.selectOne(sqlText, args)->at(0).toInt(); });
  }

  // The value of a result future, spinning this thread's events (the repository's continuations
  // run here).
  template <class T>
  T done(const QFuture<Result<T>>& future) {
    // Blocking on the future here would stop the continuations that need this thread, so it waits
    // with `await`, unlike `ok` in the base fixture.
    Result<T> r = await(future);
    if (r.isFailure()) ADD_FAILURE() << r.failure().toString().toStdString();
    return std::move(r).value();
  }

  // The default request id is evaluated at each call, so every plain call is a new request; pass
  // the same id twice to repeat one.
  SettlementCorrectionResult creditNote(const QString& sessionId, std::optional<int64_t> amount,
                                        std::optional<std::vector<CreditNoteLine>> lines = std::nullopt,
                                        const QString& requestId = newId(),
                                        std::optional<std::vector<RefundAllocationEntry>> allocation = std::nullopt) {
    return done(corrections->issueCreditNote(admin, allocation, amount, lines, QStringLiteral("خطأ في الفاتورة"), requestId,
                                           sessionId));
  }

  QString generalCategory;
  QString lastChargeId;
  std::shared_ptr<InventoryValuePoolStore> store;
  std::shared_ptr<StockMutationPort> stock;
  // Empty unless a test adds to it.
  std::vector<std::shared_ptr<SettlementCorrectionHook>> hooks;
  std::shared_ptr<SettlementCorrectionRepositoryImpl> corrections;
};

}  // namespace orvanta::testing
