/*
 * Turns stock requests into changes of a product's moving-average pool, and records each change
 * under the request's id as both a value event and an inventory movement. Receipts, consumptions,
 * restores and opening declarations become a PoolWrite, which is compared with earlier writes and
 * then committed; valued manual movements take their own path with a closer check of the stored
 * rows. A repeated request is answered from what was stored, while a different request under the
 * same id is a collision. The batch calls read the state of all their requests once, then use it
 * until a product has been written. The lookup and the write must share one write transaction, or
 * another connection could change the pool between them.
 */
#include "features/inventory/data/datasources/mwa_stock_writer.h"

#include "core/costing/cost_basis.h"
#include "core/database/app_database.h"
#include "core/database/daos/dao_support.h"
#include "core/database/daos/inventory_movements_dao.h"
#include "core/database/daos/products_dao.h"
#include "core/database/request_replay.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/inventory_value_events_table.h"
#include "core/error/exceptions.h"
#include "core/utils/money.h"
#include "core/utils/ordered_json.h"
#include "features/inventory/data/datasources/stock_request_ids.h"

#include <QSet>

namespace orvanta {

// Adds with an overflow check instead of wrapping. A request without lines gives 0.
int64_t StockConsumeRequest::quantity() const {
  int64_t sum = 0;
  for (const StockConsumeLine& line : lines) {
    sum = checkedAddSignedInt64(sum, line.quantity, QStringLiteral("stock consume quantity"));
  }
  return sum;
}

// The text becomes part of the fingerprint of a valued movement. Changing it would make a retry of
// an already stored request look like a different one.
QString stockValuedManualMovementDirectionName(StockValuedManualMovementDirection direction) {
  return direction == StockValuedManualMovementDirection::gain ? QStringLiteral("gain") : QStringLiteral("loss");
}

namespace {

// A valued movement's request as it stands in the file: its movement and its value event.
struct StoredValuedMovement {
  // Either row can be missing. One row without the other still counts as stored, and then fails
  // the comparison instead of passing as an unused id.
  std::optional<InventoryMovementModel> movement;
  std::optional<InventoryValueEventModel> event;
};

// Absent is written as null and not as 0 or an empty text, so a request without a cost and one
// with a cost of zero have different fingerprints.
OrderedJson jsonOf(const std::optional<int64_t>& value) { return value ? OrderedJson(*value) : OrderedJson(nullptr); }
OrderedJson jsonOf(const std::optional<QString>& value) { return value ? OrderedJson(*value) : OrderedJson(nullptr); }

// Compact, non-ASCII as is; invalid UTF-8 cannot come from a QString, and would be replaced.
QString compactJson(const OrderedJson& json) {
  return QString::fromStdString(json.dump(-1, ' ', false, OrderedJson::error_handler_t::replace));
}

QString directionName(StockDirection direction) {
  return direction == StockDirection::inbound ? QStringLiteral("inbound") : QStringLiteral("outbound");
}

// The command's part of the fingerprint, in a fixed order: a receipt of 5 units worth 1000 gives
// 5, 1000 and the provenance name. The last branch takes whatever is left as an opening
// declaration, so a new kind of command needs its own branch before it, or std::get throws.
OrderedJson commandValues(const MwaCommand& command) {
  OrderedJson values = OrderedJson::array();
  if (const auto* receive = std::get_if<ReceiveCommand>(&command)) {
    values.push_back(receive->quantity);
    values.push_back(receive->totalValuePiastres);
    values.push_back(receiveProvenanceName(receive->provenance));
  } else if (const auto* consume = std::get_if<ConsumeCommand>(&command)) {
    values.push_back(consume->quantity);
  } else if (const auto* restore = std::get_if<RestoreOriginalCostCommand>(&command)) {
    values.push_back(restore->quantity);
    values.push_back(restore->originalCostPiastres);
    values.push_back(restoreProvenanceName(restore->provenance));
  } else {
    const auto& declare = std::get<DeclareOpeningCommand>(command);
    values.push_back(declare.quantity);
    values.push_back(declare.totalValuePiastres);
    values.push_back(inventoryValuationStatusText(declare.status));
  }
  return values;
}

// + quantity in, − quantity out; none for an opening declaration, whose movement may be anything.
std::optional<int64_t> expectedSignedQuantity(const MwaCommand& command) {
  if (const auto* receive = std::get_if<ReceiveCommand>(&command)) return receive->quantity;
  if (const auto* restore = std::get_if<RestoreOriginalCostCommand>(&command)) return restore->quantity;
  if (const auto* consume = std::get_if<ConsumeCommand>(&command)) return -consume->quantity;
  return std::nullopt;
}

// Compares what the request itself determines. The quantities before and after are left out,
// because they depend on the pool at the time of the first write and a retry cannot know them.
bool movementMatches(const InventoryMovementModel& movement, const MwaStockWriter::PoolWrite& write) {
  if (movement.productId != write.productId || movement.type != write.movementType ||
      movement.referenceId != std::optional<QString>(write.referenceId) ||
      movement.referenceType != std::optional<QString>(write.referenceType) ||
      movement.performedBy != write.performedBy || movement.reason != std::optional<QString>(write.reason)) {
    return false;
  }
  // Without an expected quantity, as for an opening declaration, the amount is left to the
  // fingerprint comparison.
  const std::optional<int64_t> expected = expectedSignedQuantity(write.command);
  return !expected || movement.quantity == *expected;
}

// A movement and its value event share one id, so a movement's id also finds its event.
std::optional<InventoryValueEventModel> valueEventOf(AppDatabase& db, const QString& requestId) {
  return db.inventoryValueEvents().lookup("WHERE request_id = ?", {requestId});
}

// A restore line is given back to the pool only when its cost came from the moving average.
bool isEligibleRestoreLine(const StockRestoreLine& line) {
  return line.originalCostPiastres &&
         CostBasis::parse(line.originalCostPiastres, line.costBasis).isMovingWeightedAverage();
}

}  // namespace

// What a batch found on disk before its first write, and what it has written since.
struct MwaStockWriter::Prefetch {
  QSet<QString> storedIds;            // ids with a movement or a value event
  QSet<QString> referenceMovements;   // referenceKey() of the movements of the batch's documents
  // Pools as they stood before the batch's first write. Products that are missing or deleted are
  // not in here.
  QHash<QString, ProductModel> products;
  // For these products the copy in `products` may be out of date, so they must be read again.
  QSet<QString> writtenProducts;
  QSet<QString> writtenIds;

  // The separator keeps the parts apart: without it, "ab" + "c" and "a" + "bc" would give the same
  // key. The sign is 1 or -1, so a sale and a return of the same product on one document have
  // different keys.
  static QString referenceKey(const QString& productId, const QString& referenceId, const QString& referenceType,
                              int sign) {
    return productId + QLatin1Char('\x1f') + referenceId + QLatin1Char('\x1f') + referenceType + QLatin1Char('\x1f') +
           QString::number(sign);
  }

  [[nodiscard]] bool untouched(const QString& productId) const { return !writtenProducts.contains(productId); }

  // The product as read, when nothing on disk or earlier in the batch can make `write` a replay
  // or a collision: no movement under its id or its document line's id, no movement of its
  // product for its document in its direction, no value event under its id.
  [[nodiscard]] const ProductModel* freshProduct(const PoolWrite& write, const QString& id) const {
    // A product written earlier in the batch has a stale pool here. Returning null only sends the
    // write down the path that reads the database again; it does not refuse it.
    if (!untouched(write.productId) || storedIds.contains(id) || writtenIds.contains(id)) return nullptr;
    if (write.direction) {
      const QString passiveId = passiveMovementId(*write.direction, write.productId, write.referenceId, write.referenceType);
      if (storedIds.contains(passiveId) || writtenIds.contains(passiveId)) return nullptr;
      if (referenceMovements.contains(
              referenceKey(write.productId, write.referenceId, write.referenceType, stockDirectionSign(*write.direction)))) {
        return nullptr;
      }
    }
    // The pointer refers into `products`, which must not be modified while it is in use; nothing
    // is inserted there once the prefetch is built.
    const auto found = products.constFind(write.productId);
    return found == products.constEnd() ? nullptr : &*found;
  }

  void markWritten(const PoolWrite& write, const QString& id) {
    writtenProducts.insert(write.productId);
    writtenIds.insert(id);
  }
};

namespace {

// `each` over `ids` in slices of at most dao::kIdsPerSlice, with the slice's placeholders and values.
void forIdSlices(const std::vector<QString>& ids, const std::function<void(const std::string&, const SqlArgs&)>& each) {
  dao::forEachIdSlice(ids, dao::kIdsPerSlice, [&](std::span<const QString> slice) {
    SqlArgs args;
    dao::appendArgs(args, slice);
    each(dao::placeholders(slice.size()), args);
  });
}

// Filled by position, so the order must follow the fields of InventoryValuePool: quantity, total
// value, status.
InventoryValuePool poolOf(const ProductModel& product) {
  return {product.quantity, product.inventoryValueTotal, parseInventoryValuationStatus(product.inventoryValuationStatus)};
}

}  // namespace

// The store must work on the same database as `db_`, because its pool step and the movement
// inserted here have to belong to one transaction.
MwaStockWriter::MwaStockWriter(AppDatabase& db, std::shared_ptr<InventoryValuePoolStore> store)
    : db_(db), store_(std::move(store)) {}

// The request id is left out of the fixed fields, so the same document line sent again under
// another id can still be recognised as a replay. The result is stored with the value event and
// compared as text, so changing the order, a name or the format would turn retries of stored
// requests into collisions.
QString MwaStockWriter::fingerprintOf(const PoolWrite& write) {
  OrderedJson json = OrderedJson::array();
  json.push_back(mwaOperationText(mwaOperationOf(write.command)));
  json.push_back(write.productId);
  json.push_back(write.referenceType);
  json.push_back(write.referenceId);
  json.push_back(write.movementType);
  json.push_back(write.performedBy);
  json.push_back(write.reason);
  json.push_back(write.direction ? OrderedJson(directionName(*write.direction)) : OrderedJson(nullptr));
  for (const OrderedJson& value : commandValues(write.command)) json.push_back(value);
  json.push_back(write.extras);
  return compactJson(json);
}

// Trimming the id makes surrounding spaces irrelevant. `occurredAt` is not included, so a retry
// with another time still counts as the same request. The closing empty array is part of the
// stored text and has to stay.
QString MwaStockWriter::valuedFingerprintOf(const StockValuedManualMovementRequest& request) {
  const bool gain = request.direction == StockValuedManualMovementDirection::gain;
  OrderedJson json = OrderedJson::array();
  json.push_back(gain ? "receive" : "consume");
  json.push_back(request.productId);
  json.push_back(gain ? "inventory_gain" : "inventory_loss");
  json.push_back(request.requestId.trimmed());
  json.push_back(request.quantity);
  json.push_back(jsonOf(request.costPiastres));
  json.push_back(stockValuedManualMovementDirectionName(request.direction));
  json.push_back(request.performedBy);
  json.push_back(request.reason);
  json.push_back(request.zeroCostConfirmed);
  json.push_back(OrderedJson::array());
  return compactJson(json);
}

// A movement an earlier write of the same request, or of the same document line under another
// id, left behind: its replay, or a collision.
std::optional<StockMutationResult> MwaStockWriter::earlierWrite(const PoolWrite& write, const QString& id) {
  // Looks from the narrowest match to the widest: the movement with this id, then the one with the
  // id derived from the document line, then one of the same product and document that moved stock
  // the same way. Writes without a direction stop after the first.
  std::optional<InventoryMovementModel> movement = db_.inventoryMovementsDao().getMovementById(id);
  if (!movement && write.direction) {
    const QString passiveId = passiveMovementId(*write.direction, write.productId, write.referenceId, write.referenceType);
    if (passiveId != id) movement = db_.inventoryMovementsDao().getMovementById(passiveId);
    if (!movement) {
      const int sign = stockDirectionSign(*write.direction);
      // Multiplying by the sign selects the direction: for -1, a movement from 10 to 7 gives -3 ×
      // -1 = 3 and matches, while one from 7 to 10 gives -3 and does not. Movements that changed
      // nothing match neither direction.
      for (const InventoryMovementModel& candidate : db_.inventoryMovements().list(
               "WHERE product_id = ? AND reference_id = ? AND reference_type = ? "
               "AND (quantity_after - quantity_before) * ? > 0 LIMIT 1",
               {write.productId, write.referenceId, write.referenceType, sign})) {
        movement = candidate;
      }
    }
  }
  std::optional<InventoryValueEventModel> event;
  // Besides comparing, this fills `event`, which the result below reads. The event is looked up by
  // the stored movement's id, since that movement may have been found under an id other than the
  // request's.
  const auto asksTheSame = [&](const InventoryMovementModel& stored) {
    event = valueEventOf(db_, stored.id);
    return movementMatches(stored, write) && event && event->productId == write.productId &&
           event->requestFingerprint == fingerprintOf(write);
  };
  movement = replayOf(std::move(movement), asksTheSame, kStockRequestIdCollision);
  if (!movement) return std::nullopt;
  StockMutationResult result;
  result.productId = movement->productId;
  result.quantityBefore = movement->quantityBefore;
  result.quantityAfter = movement->quantityAfter;
  // Cost and status come from the journalled event and not from the current pool, which later
  // writes may have changed. The caller thus gets the figures of the first write.
  result.cogsPiastres = event->cogsPiastres;
  result.replayed = true;
  result.statusBefore = parseInventoryValuationStatus(event->statusBefore);
  return result;
}

// Must run inside the transaction that also does the writes, since its findings hold only while no
// other connection can write. It reads ids, products, references and directions, but not the
// commands.
MwaStockWriter::Prefetch MwaStockWriter::prefetch(const std::vector<PoolWrite>& writes) const {
  Prefetch p;
  std::vector<QString> ids;
  std::vector<QString> movementIds;
  std::vector<QString> productIds;
  QSet<QString> seenProducts;
  // A set, so a document whose lines appear in many writes is queried once.
  QSet<std::pair<QString, QString>> references;
  for (const PoolWrite& write : writes) {
    const QString id = write.requestId.trimmed();
    ids.push_back(id);
    movementIds.push_back(id);
    if (write.direction) {
      // The id derived from the document line is looked up too, because an earlier write of the
      // same line may have used it instead of the request id.
      movementIds.push_back(passiveMovementId(*write.direction, write.productId, write.referenceId, write.referenceType));
      references.insert({write.referenceId, write.referenceType});
    }
    if (!seenProducts.contains(write.productId)) {
      seenProducts.insert(write.productId);
      productIds.push_back(write.productId);
    }
  }
  forIdSlices(movementIds, [&](const std::string& marks, const SqlArgs& args) {
    for (const SqlRow& row : db_.select("SELECT id FROM inventory_movements WHERE id IN (" + marks + ")", args)) {
      p.storedIds.insert(row.at(0).toText());
    }
  });
  // Goes into the same set as the movement ids: a value event without a movement is also enough to
  // rule out the shortcut.
  forIdSlices(ids, [&](const std::string& marks, const SqlArgs& args) {
    for (const SqlRow& row : db_.select("SELECT request_id FROM inventory_value_events WHERE request_id IN (" + marks + ")", args)) {
      p.storedIds.insert(row.at(0).toText());
    }
  });
  for (const auto& [referenceId, referenceType] : references) {
    for (const SqlRow& row : db_.select("SELECT product_id, quantity_after - quantity_before FROM inventory_movements "
                                        "WHERE reference_id = ? AND reference_type = ?",
                                        {referenceId, referenceType})) {
      const int64_t moved = row.at(1).toInt();
      // A movement without a change has no direction, and the query in earlierWrite skips it as
      // well. Both lookups must agree, or the batch and single paths could decide differently.
      if (moved == 0) continue;
      p.referenceMovements.insert(Prefetch::referenceKey(row.at(0).toText(), referenceId, referenceType, moved > 0 ? 1 : -1));
    }
  }
  forIdSlices(productIds, [&](const std::string& marks, const SqlArgs& args) {
    for (ProductModel& product : db_.products().list("WHERE id IN (" + marks + ") AND is_deleted = 0", args)) {
      // Copied out first, so that the key does not depend on a product that is being moved from.
      const QString productId = product.id;
      p.products.insert(productId, std::move(product));
    }
  });
  return p;
}

// Needs an open write transaction and a request already known to be new. Passing `before` makes
// the store skip its own reads, so it may only be a pool that is still current; without it the
// store reads the pool and checks the request id itself.
StockMutationResult MwaStockWriter::commitNewWrite(const PoolWrite& write, const QString& id, const InventoryValuePool* before) {
  const MwaApplyResult applied = before ? store_->applyFresh(write.command, write.productId, *before, fingerprintOf(write), id)
                                        : store_->apply(write.command, write.productId, fingerprintOf(write), id);
  // The movement's quantity is the change the pool really made, not the command's number: from 10
  // to 7 it records -3. This also covers opening declarations, which have no fixed direction.
  InventoryMovementsCompanion movement = InventoryMovementsCompanion::insert(
      id, write.productId, write.movementType, applied.pool.quantity - applied.quantityBefore, applied.quantityBefore,
      applied.pool.quantity, write.performedBy, store_->now());
  movement.reason = std::optional<QString>(write.reason);
  movement.referenceId = std::optional<QString>(write.referenceId);
  movement.referenceType = std::optional<QString>(write.referenceType);
  db_.inventoryMovements().insert(movement);
  // If no row was inserted for a new pool step, the pool would have changed without a movement to
  // explain it. Throwing abandons the transaction, which in a batch is that of the whole batch.
  // For a replay the movement may already be there, so no insert is fine.
  if (db_.changes() == 0 && !applied.replayed) {
    throw ConflictException(QStringLiteral("تعذر تسجيل حركة المخزون"), QStringLiteral("STOCK_MOVEMENT_CONFLICT"));
  }
  StockMutationResult result;
  result.productId = write.productId;
  result.quantityBefore = applied.quantityBefore;
  result.quantityAfter = applied.pool.quantity;
  result.cogsPiastres = applied.cogsPiastres;
  result.replayed = applied.replayed;
  result.statusBefore = applied.statusBefore;
  return result;
}

// Two ways to the same result. With a prefetch that proves the request new, it writes at once,
// relying on the transaction the batch call has opened; otherwise it opens or joins one and looks
// for an earlier write first.
StockMutationResult MwaStockWriter::applyWrite(const PoolWrite& write, Prefetch* prefetch) {
  const QString id = requiredStockRequestId(write.requestId);
  StockMutationResult result;
  if (const ProductModel* product = prefetch ? prefetch->freshProduct(write, id) : nullptr) {
    const InventoryValuePool before = poolOf(*product);
    result = commitNewWrite(write, id, &before);
  } else {
    inStockWriteTransaction(db_, [&] {
      if (auto earlier = earlierWrite(write, id)) {
        result = std::move(*earlier);
      } else {
        result = commitNewWrite(write, id);
      }
    });
  }
  // Marked after a replay too. That costs at most another read, whereas a missing mark could let a
  // later request use an outdated pool.
  if (prefetch) prefetch->markWritten(write, id);
  return result;
}

// The movement type and the reason text are fixed here and enter the fingerprint, so rewording the
// reason would make retries of stored receipts collide.
StockMutationResult MwaStockWriter::receive(const StockReceiveRequest& request) {
  PoolWrite write{request.requestId,
                  request.productId,
                  ReceiveCommand{request.quantity, request.totalValuePiastres, ReceiveProvenance::purchaseReceipt},
                  QStringLiteral("purchase_receipt"),
                  request.referenceId,
                  QStringLiteral("addition"),
                  request.performedBy,
                  QStringLiteral("استلام بضاعة من مورد"),
                  StockDirection::inbound};
  return applyWrite(write);
}

StockMutationResult MwaStockWriter::consume(const StockConsumeRequest& request) { return consumeWith(request, nullptr); }

StockMutationResult MwaStockWriter::restore(const StockRestoreRequest& request) { return restoreWith(request, nullptr); }

// All requests succeed or fail together, and the results come in the order of the requests.
std::vector<StockMutationResult> MwaStockWriter::consumeAll(const std::vector<StockConsumeRequest>& requests) {
  std::vector<StockMutationResult> results;
  if (requests.empty()) return results;
  std::vector<PoolWrite> writes;
  for (const StockConsumeRequest& r : requests) {
    // The quantity 0 is never applied: these writes only tell the prefetch what to look up, and
    // consumeWith builds the real one. Reference and direction must be the same in both, or the
    // prefetch would look for the wrong ids.
    writes.push_back({r.requestId, r.productId, ConsumeCommand{0}, r.referenceType, r.referenceId, r.movementType,
                      r.performedBy, r.reason, StockDirection::outbound});
  }
  inStockWriteTransaction(db_, [&] {
    Prefetch found = prefetch(writes);
    // Order matters when a product occurs twice. With 10 in stock and requests for 3 and 2, the
    // first uses the prefetched 10 and leaves 7; the second finds the product marked as written,
    // reads 7 and leaves 5.
    for (const StockConsumeRequest& request : requests) results.push_back(consumeWith(request, &found));
  });
  return results;
}

// Works like consumeAll, but inbound. The empty restore command serves only the lookup;
// restoreWith works out the quantity and cost from the lines.
std::vector<StockMutationResult> MwaStockWriter::restoreAll(const std::vector<StockRestoreRequest>& requests) {
  std::vector<StockMutationResult> results;
  if (requests.empty()) return results;
  std::vector<PoolWrite> writes;
  for (const StockRestoreRequest& r : requests) {
    writes.push_back({r.requestId, r.productId, RestoreOriginalCostCommand{}, r.referenceType, r.referenceId, r.movementType,
                      r.performedBy, r.reason, StockDirection::inbound});
  }
  inStockWriteTransaction(db_, [&] {
    Prefetch found = prefetch(writes);
    for (const StockRestoreRequest& request : requests) results.push_back(restoreWith(request, &found));
  });
  return results;
}

StockMutationResult MwaStockWriter::consumeWith(const StockConsumeRequest& request, Prefetch* prefetch) {
  PoolWrite write{request.requestId, request.productId,    ConsumeCommand{request.quantity()},
                  request.referenceType, request.referenceId, request.movementType,
                  request.performedBy, request.reason,       StockDirection::outbound};
  // The single lines enter the fingerprint, not just their sum. Sending 2 + 3 again as 4 + 1 under
  // the same id is therefore a collision, although both take 5 units.
  for (const StockConsumeLine& line : request.lines) {
    write.extras.push_back(OrderedJson::array(
        {OrderedJson(line.lineId), OrderedJson(line.quantity), OrderedJson(line.reissued),
         jsonOf(line.originalCostPiastres), jsonOf(line.costBasis)}));
  }
  StockMutationResult result = applyWrite(write, prefetch);
  // The status before the step counts, because the units were costed from the pool as it stood
  // then. Any status other than verified makes the line costs estimated.
  const QString basis = result.statusBefore == InventoryValuationStatus::verified
                            ? QString::fromLatin1(CostBasis::kMovingWeightedAverageVerified)
                            : QString::fromLatin1(CostBasis::kMovingWeightedAverageEstimated);
  // Recomputed for a replay as well. The stored cost and status, together with lines the
  // fingerprint has shown to be equal, give the same split as the first time.
  result.lineCosts = allocateLineSnapshots(request.lines, result.cogsPiastres, basis);
  return result;
}

StockMutationResult MwaStockWriter::restoreWith(const StockRestoreRequest& request, Prefetch* prefetch) {
  std::vector<StockRestoreLine> lines = request.lines;
  // A request without lines is treated as one line made of its own totals, so its disposition is
  // found under the request id.
  if (lines.empty()) {
    lines.push_back({request.requestId, request.quantity, request.originalCostPiastres, request.costBasis});
  }
  // Without a restore, every line is reported as skipped; with one, only the lines whose cost came
  // from the moving average count as restored.
  auto dispositions = [&](bool restored) {
    QHash<QString, StockRestoreDisposition> map;
    for (const StockRestoreLine& line : lines) {
      map.insert(line.lineId, restored && isEligibleRestoreLine(line) ? StockRestoreDisposition::restored
                                                                      : StockRestoreDisposition::skippedUnknownCost);
    }
    return map;
  };
  // The answer when nothing is given back: the quantity is the same before and after, and no event
  // or movement is written. A later retry is therefore judged afresh and not replayed.
  auto untouched = [&](int64_t quantity) {
    StockMutationResult result;
    result.productId = request.productId;
    result.quantityBefore = quantity;
    result.quantityAfter = quantity;
    result.restoreDispositions = dispositions(false);
    return result;
  };

  int64_t quantity = 0;
  int64_t cost = 0;
  bool allVerified = true;
  bool anyEligible = false;
  // Adds up only the eligible lines. For 2 units at -500 verified, 1 unit at 300 estimated and 4
  // units without a cost, the pool gets 3 units worth 800, marked estimated: the sign of a cost is
  // dropped, and one line that is not verified lowers the whole restore.
  for (const StockRestoreLine& line : lines) {
    if (!isEligibleRestoreLine(line)) continue;
    anyEligible = true;
    quantity = checkedAddSignedInt64(quantity, line.quantity, QStringLiteral("stock restore quantity"));
    cost = checkedAddSignedInt64(cost, checkedAbsSignedInt64(*line.originalCostPiastres, QStringLiteral("stock restore cost")),
                                 QStringLiteral("stock restore cost"));
    if (*line.costBasis != QLatin1String(CostBasis::kMovingWeightedAverageVerified)) allVerified = false;
  }
  if (!anyEligible) {
    // The prefetched quantity is current only while the batch has not written this product. A
    // product that is not found reports 0 here and does not raise an error, since nothing is to be
    // written.
    if (prefetch && prefetch->untouched(request.productId)) {
      const auto found = prefetch->products.constFind(request.productId);
      return untouched(found == prefetch->products.constEnd() ? 0 : found->quantity);
    }
    const std::optional<ProductModel> product = db_.productsDao().getProductById(request.productId);
    return untouched(product ? product->quantity : 0);
  }
  // Asked for only now, because a restore with no eligible line has already returned and needs no
  // id.
  const QString id = requiredStockRequestId(request.requestId);
  PoolWrite write{request.requestId,
                  request.productId,
                  RestoreOriginalCostCommand{quantity, cost,
                                             allVerified ? RestoreProvenance::verified : RestoreProvenance::estimated},
                  request.referenceType,
                  request.referenceId,
                  request.movementType,
                  request.performedBy,
                  request.reason,
                  StockDirection::inbound};
  // Includes the lines that were not eligible, so a retry that changes one of those is a collision
  // too.
  for (const StockRestoreLine& line : lines) {
    write.extras.push_back(OrderedJson::array(
        {OrderedJson(line.lineId), OrderedJson(line.quantity), jsonOf(line.originalCostPiastres), jsonOf(line.costBasis)}));
  }
  StockMutationResult result;
  // Repeats the two paths of applyWrite, because the check for an unknown valuation must come
  // after the replay check and before the write.
  if (const ProductModel* product = prefetch ? prefetch->freshProduct(write, id) : nullptr) {
    // Stock on hand with an unknown value gives no total to which a known cost could be added, so
    // the pool is left alone. With nothing in stock the restore goes ahead. The product needs no
    // mark here, since nothing was written.
    if (product->inventoryValuationStatus == QLatin1String("unknown") && product->quantity > 0) return untouched(product->quantity);
    const InventoryValuePool before = poolOf(*product);
    result = commitNewWrite(write, id, &before);
    result.restoreDispositions = dispositions(true);
    prefetch->markWritten(write, id);
    return result;
  }
  inStockWriteTransaction(db_, [&] {
    // Comes before the product is looked at, so a restore that was already applied is still
    // answered as a replay when the product's valuation has since become unknown.
    if (auto earlier = earlierWrite(write, id)) {
      result = std::move(*earlier);
      result.restoreDispositions = dispositions(true);
      return;
    }
    const std::optional<ProductModel> product = db_.productsDao().getProductById(request.productId);
    if (!product) throw NotFoundException(QStringLiteral("المنتج غير موجود"), QStringLiteral("PRODUCT_NOT_FOUND"));
    if (product->inventoryValuationStatus == QLatin1String("unknown") && product->quantity > 0) {
      result = untouched(product->quantity);
      return;
    }
    result = commitNewWrite(write, id);
    result.restoreDispositions = dispositions(true);
  });
  if (prefetch) prefetch->markWritten(write, id);
  return result;
}

// Has no direction, so earlierWrite looks only for the request's own id and not for other
// movements of the same document.
StockMutationResult MwaStockWriter::declareOpening(const StockDeclareOpeningRequest& request) {
  PoolWrite write{request.requestId,
                  request.productId,
                  DeclareOpeningCommand{request.totalValuePiastres, request.status, request.quantity},
                  QStringLiteral("opening_balance"),
                  request.referenceId,
                  QStringLiteral("initial"),
                  request.performedBy,
                  request.reason,
                  std::nullopt};
  return applyWrite(write);
}

// Validates everything before opening the transaction. The movement refers to itself, with the
// request id as both its id and its reference, and the event and the movement carry the time given
// in the request.
StockMutationResult MwaStockWriter::recordValuedManualMovement(const StockValuedManualMovementRequest& request) {
  const bool gain = request.direction == StockValuedManualMovementDirection::gain;
  // Always throws, so the code after a check may rely on it, such as reading the cost of a gain
  // once it is known to be present.
  auto refuse = [](const char* code, const char* message) {
    throw ValidationException(QString::fromUtf8(message), QString::fromLatin1(code));
  };
  const QString id = request.requestId.trimmed();
  if (id.isEmpty()) refuse("MWA_MISSING_REQUEST_ID", "معرّف الطلب مطلوب لحركة المخزون المقيّمة");
  if (request.quantity < 1) refuse("MWA_INVALID_QUANTITY", "كمية حركة المخزون يجب أن تكون أكبر من صفر");
  // A gain needs a cost from the operator, and 0 only with explicit confirmation, so that a
  // forgotten price is not booked as free stock. A loss takes its cost from the pool, so an
  // entered one is refused.
  if (gain) {
    if (!request.costPiastres) refuse("MWA_GAIN_COST_REQUIRED", "تكلفة كسب المخزون مطلوبة");
    if (*request.costPiastres < 0) refuse("MWA_NEGATIVE_INPUT", "تكلفة كسب المخزون لا يمكن أن تكون سالبة");
    if (*request.costPiastres == 0 && !request.zeroCostConfirmed) {
      refuse("MWA_ZERO_COST_CONFIRMATION_REQUIRED", "يجب تأكيد تكلفة الصفر صراحةً");
    }
  } else if (request.costPiastres || request.zeroCostConfirmed) {
    refuse("MWA_LOSS_COST_NOT_ALLOWED", "خسارة المخزون لا تقبل تكلفة إدخال");
  }
  const QString referenceType = gain ? QStringLiteral("inventory_gain") : QStringLiteral("inventory_loss");
  const int64_t signedQuantity = gain ? request.quantity : -request.quantity;
  const QString fingerprint = valuedFingerprintOf(request);

  StockMutationResult result;
  result.productId = request.productId;
  inStockWriteTransaction(db_, [&] {
    std::optional<StoredValuedMovement> stored;
    {
      // Reads both tables, so that an id used in just one of them is noticed before anything is
      // written.
      StoredValuedMovement found{db_.inventoryMovementsDao().getMovementById(id), valueEventOf(db_, id)};
      if (found.movement || found.event) stored = std::move(found);
    }
    // The movement and its event, each as this request would have written them.
    const auto asksTheSame = [&](const StoredValuedMovement& row) {
      const auto& movement = row.movement;
      const auto& event = row.event;
      // The two rows must fit the request and each other: the same quantities before and after,
      // and a difference equal to the signed quantity, such as 10 to 7 for a loss of 3.
      if (!movement || !event || event->requestFingerprint != fingerprint || event->productId != request.productId ||
          movement->productId != request.productId || movement->referenceId != std::optional<QString>(id) ||
          movement->referenceType != std::optional<QString>(referenceType) || movement->quantity != signedQuantity ||
          movement->quantityBefore != event->quantityBefore || movement->quantityAfter != event->quantityAfter ||
          movement->quantityAfter - movement->quantityBefore != signedQuantity ||
          event->operation != (gain ? QLatin1String("receive") : QLatin1String("consume"))) {
        return false;
      }
      // Checks the money as well. A gain entered at 1200 must have raised the pool by exactly
      // that, say from 5000 to 6200, with no cost of goods; a loss must have lowered it by exactly
      // the cost recorded.
      return gain ? (event->valueAfter - event->valueBefore == *request.costPiastres && event->cogsPiastres == 0)
                  : (event->valueBefore - event->valueAfter == event->cogsPiastres);
    };
    if (const auto earlier = replayOf(std::move(stored), asksTheSame, kStockRequestIdCollision)) {
      const InventoryMovementModel& movement = *earlier->movement;
      const InventoryValueEventModel& event = *earlier->event;
      result.quantityBefore = movement.quantityBefore;
      result.quantityAfter = movement.quantityAfter;
      result.cogsPiastres = event.cogsPiastres;
      result.replayed = true;
      result.movedValuePiastres = gain ? *request.costPiastres : event.cogsPiastres;
      // Leaves only the transaction body; the result filled in so far is returned after it.
      return;
    }
    const MwaCommand command = gain ? MwaCommand(ReceiveCommand{request.quantity, *request.costPiastres,
                                                                ReceiveProvenance::operatorValued})
                                    : MwaCommand(ConsumeCommand{request.quantity});
    const MwaApplyResult applied = store_->apply(command, request.productId, fingerprint, id, request.occurredAt);
    InventoryMovementsCompanion row =
        InventoryMovementsCompanion::insert(id, request.productId, QStringLiteral("adjustment"), signedQuantity,
                                            applied.quantityBefore, applied.pool.quantity, request.performedBy,
                                            request.occurredAt);
    row.reason = std::optional<QString>(request.reason);
    row.referenceId = std::optional<QString>(id);
    row.referenceType = std::optional<QString>(referenceType);
    // Keeps the operator's confirmation visible on the movement, where a value of zero could
    // otherwise look like a missing cost.
    if (gain && *request.costPiastres == 0) row.notes = std::optional<QString>(QStringLiteral("zero_cost_confirmed=true"));
    db_.inventoryMovements().insert(row);
    result.quantityBefore = applied.quantityBefore;
    result.quantityAfter = applied.pool.quantity;
    result.cogsPiastres = applied.cogsPiastres;
    result.movedValuePiastres = gain ? *request.costPiastres : applied.cogsPiastres;
  });
  return result;
}

// Splits the cost by quantity without losing a piastre to rounding, by cutting the running total
// and giving each line the difference to the previous cut. A cost of 100 over three lines of 1
// unit gives cuts of 33, 66 and 100, so shares of 33, 33 and 34. The last cut always equals the
// whole cost.
QHash<QString, StockCostSnapshot> allocateLineSnapshots(const std::vector<StockConsumeLine>& lines, int64_t cost,
                                                        const QString& basis) {
  QHash<QString, StockCostSnapshot> snapshots;
  // 128 bits, because cost times quantity can exceed 64 bits even when the resulting share fits.
  __int128 total = 0;
  for (const StockConsumeLine& line : lines) total += line.quantity;
  // No lines or a total of zero gives an empty map and avoids dividing by zero.
  if (total <= 0) return snapshots;
  __int128 running = 0;
  int64_t previous = 0;
  for (const StockConsumeLine& line : lines) {
    running += line.quantity;
    const int64_t cut = checkedSignedInt64(static_cast<__int128>(cost) * running / total,
                                           QStringLiteral("stock line cost of %1").arg(line.lineId));
    // Keyed by line id, so the ids must be unique within a request: a repeated one would replace
    // the earlier share, and the map would no longer add up to the cost.
    snapshots.insert(line.lineId, {cut - previous, basis});
    previous = cut;
  }
  return snapshots;
}

}  // namespace orvanta
