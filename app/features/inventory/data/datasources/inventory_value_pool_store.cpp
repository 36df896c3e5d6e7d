/*
 * Applies one stock command to a product's quantity and value, and records it as an event under
 * the caller's request id. InventoryValuePoolStore::apply opens the write transaction, looks for
 * an event with that id and, on a match, answers from it without writing. Otherwise it reads the
 * product's pool and passes it to applyFresh, which has mwa_ work out the new pool, then updates
 * the product and inserts the event. Both writes belong to one transaction, because a later replay
 * depends on the event describing what the product row received.
 */
#include "features/inventory/data/datasources/inventory_value_pool_store.h"

#include "core/database/app_database.h"
#include "core/database/daos/products_dao.h"
#include "core/database/request_replay.h"
#include "core/database/tables/inventory_value_events_table.h"
#include "core/error/exceptions.h"
#include "features/inventory/data/datasources/stock_request_ids.h"

#include <sqlite3.h>

#include <utility>

namespace orvanta {

// This text is stored with each event, so changing a word would make new events differ from those
// already recorded.
QString mwaOperationText(MwaOperation operation) {
  switch (operation) {
    case MwaOperation::receive:
      return QStringLiteral("receive");
    case MwaOperation::consume:
      return QStringLiteral("consume");
    case MwaOperation::restore:
      return QStringLiteral("restore");
    case MwaOperation::declareOpening:
      return QStringLiteral("declare_opening");
  }
  return QStringLiteral("receive");
}

// The numbers are the positions of the alternatives in MwaCommand, so reordering that variant
// would record the wrong operation. applyFresh chooses by type and would still calculate
// correctly, which would hide the mistake.
MwaOperation mwaOperationOf(const MwaCommand& command) {
  switch (command.index()) {
    case 0:
      return MwaOperation::receive;
    case 1:
      return MwaOperation::consume;
    case 2:
      return MwaOperation::restore;
    default:
      return MwaOperation::declareOpening;
  }
}

// Rebuilds the answer from the event alone, not from the product as it is now: if stock went from
// 10 to 7 and later to 2, the replay still reports 7. The closing true marks a replay, where
// applyFresh gives false.
MwaApplyResult MwaApplyResult::fromEvent(const InventoryValueEventModel& event) {
  return {{event.quantityAfter, event.valueAfter, parseInventoryValuationStatus(event.statusAfter)},
          event.quantityBefore,
          event.cogsPiastres,
          parseInventoryValuationStatus(event.statusBefore),
          true};
}

// After a plain BEGIN, SQLite holds no write lock until the first write, so another connection
// could change the stock between the read and the update. Checking before anything is read turns
// that mistake into an exception.
void requireStockWriteTransaction(AppDatabase& db) {
  if (sqlite3_txn_state(db.connection().handle(), "main") != SQLITE_TXN_WRITE) {
    throw std::logic_error("A stock write needs a transaction that began IMMEDIATE");
  }
}

void inStockWriteTransaction(AppDatabase& db, const std::function<void()>& body) {
  db.transaction([&] {
    requireStockWriteTransaction(db);
    body();
  });
}

// The answer for a request id that is already recorded with another product or another
// fingerprint.
const Failure kStockRequestIdCollision =
    ValidationFailure(QStringLiteral("معرّف الطلب مستخدم لحركة مخزون مختلفة"), QStringLiteral("MWA_REQUEST_ID_COLLISION"));

// Returns the trimmed id, so " a1 " and "a1" are one request. A null, empty or blank id throws,
// and apply calls this before it opens a transaction.
QString requiredStockRequestId(const QString& requestId) {
  const QString id = requestId.trimmed();
  if (id.isEmpty()) {
    throw ValidationException(QStringLiteral("معرّف الطلب مطلوب لتحديث قيمة المخزون"),
                              QStringLiteral("MWA_MISSING_REQUEST_ID"));
  }
  return id;
}

// An empty `now` falls back to the system time; a given one lets the caller control the
// timestamps.
InventoryValuePoolStore::InventoryValuePoolStore(AppDatabase& db, std::function<DateTime()> now)
    : db_(db), now_(now ? std::move(now) : std::function<DateTime()>([] { return DateTime::now(); })) {}

MwaApplyResult InventoryValuePoolStore::apply(const MwaCommand& command, const QString& productId,
                                              const QString& requestFingerprint, const QString& requestId,
                                              std::optional<DateTime> occurredAt) const {
  const QString id = requiredStockRequestId(requestId);
  MwaApplyResult result;
  inStockWriteTransaction(db_, [&] {
    const auto requestOf = [](const InventoryValueEventModel& event) {
      return std::pair(event.productId, event.requestFingerprint);
    };
    // The lookup runs under the same write lock as the insert, so two calls with one id cannot
    // both find it unused. A replay returns before the product is read.
    if (const auto event = replayOf(db_.inventoryValueEvents().lookup("WHERE request_id = ?", {id}), requestOf,
                                    std::pair(productId, requestFingerprint), kStockRequestIdCollision)) {
      result = MwaApplyResult::fromEvent(*event);
      return;
    }
    const std::optional<ProductModel> product = db_.productsDao().getProductById(productId);
    if (!product) throw NotFoundException(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND"));
    const InventoryValuePool before{product->quantity, product->inventoryValueTotal,
                                    parseInventoryValuationStatus(product->inventoryValuationStatus)};
    result = applyFresh(command, productId, before, requestFingerprint, id, occurredAt);
  });
  return result;
}

// The caller must hold the write transaction, have ruled out a replay, and have read `before`
// inside that transaction. The update stores absolute values, not differences, so a stale `before`
// would overwrite a change made in between.
MwaApplyResult InventoryValuePoolStore::applyFresh(const MwaCommand& command, const QString& productId,
                                                   const InventoryValuePool& before, const QString& requestFingerprint,
                                                   const QString& requestId, std::optional<DateTime> occurredAt) const {
  const QString id = requestId.trimmed();
  requireStockWriteTransaction(db_);
  // Stays 0 for every command but a consume, and goes into both the event and the result.
  int64_t cost = 0;
  InventoryValuePool after;
  if (const auto* declare = std::get_if<DeclareOpeningCommand>(&command)) {
    after = mwa_.declareOpening(before, declare->quantity, declare->status, declare->totalValuePiastres);
  } else if (const auto* restore = std::get_if<RestoreOriginalCostCommand>(&command)) {
    after = mwa_.restoreOriginalCost(before, restore->originalCostPiastres, restore->provenance, restore->quantity);
  } else if (const auto* consume = std::get_if<ConsumeCommand>(&command)) {
    const MwaConsumeResult consumed = mwa_.consume(before, consume->quantity);
    after = consumed.pool;
    cost = consumed.cogsPiastres;
  } else {
    // The last branch takes what is left. An alternative newly added to the variant would make
    // std::get throw here, before anything is written.
    const auto& receive = std::get<ReceiveCommand>(command);
    after = mwa_.receive(before, receive.provenance, receive.quantity, receive.totalValuePiastres);
  }
  // One instant serves both the product's updated_at and the event. The clock is called even when
  // occurredAt is given, as value_or receives an evaluated argument.
  const DateTime at = occurredAt.value_or(now_());
  db_.execute(
      "UPDATE products SET quantity = ?, inventory_value_total = ?, inventory_valuation_status = ?, "
      "updated_at = ? WHERE id = ?",
      {after.quantity, after.totalValuePiastres, inventoryValuationStatusText(after.status), at, productId});
  // Stores the pool before and after the command, with the cost, since fromEvent has to restore
  // the whole answer from this row.
  db_.inventoryValueEvents().insert(InventoryValueEventsCompanion::insert(
      id, productId, mwaOperationText(mwaOperationOf(command)), before.quantity, after.quantity,
      before.totalValuePiastres, after.totalValuePiastres, cost, inventoryValuationStatusText(before.status),
      inventoryValuationStatusText(after.status), requestFingerprint, at));
  return {after, before.quantity, cost, before.status, false};
}

}  // namespace orvanta
