/*
 * Computes the next value pool of a product when units arrive, leave, come back or get an opening
 * value. The current pool is only read and a new one returned, so the caller has to store the
 * result. Each operation refuses bad input with a coded ValidationException, works out the new
 * quantity and value, and passes them through validPool. The average is never stored: consume
 * derives a cost from total value and quantity, so rounding remainders stay in the pool.
 */
#include "features/inventory/domain/services/moving_weighted_average.h"

#include "core/error/exceptions.h"
#include "core/utils/money.h"

namespace orvanta {

QString receiveProvenanceName(ReceiveProvenance provenance) {
  return provenance == ReceiveProvenance::purchaseReceipt ? QStringLiteral("purchaseReceipt")
                                                          : QStringLiteral("operatorValued");
}

QString restoreProvenanceName(RestoreProvenance provenance) {
  return provenance == RestoreProvenance::verified ? QStringLiteral("verified") : QStringLiteral("estimated");
}

namespace {

using Status = InventoryValuationStatus;

// Takes the code first, while the exception takes the message first. Being noreturn, it lets the
// checks stand as plain guards with nothing after them.
[[noreturn]] void refuseAverage(const char* code, const char* message) {
  throw ValidationException(QString::fromUtf8(message), QString::fromLatin1(code));
}

void refuseNegative(int64_t quantity, int64_t value) {
  if (quantity < 0 || value < 0) refuseAverage("MWA_NEGATIVE_INPUT", "الكمية والقيمة يجب أن تكونا غير سالبتين");
}

// Every pool returned by the operations passes here. Reaching zero units resets the status to
// empty whatever was passed in, which is how an estimated mark ends: after the last estimated unit
// leaves, the next purchase receipt starts a verified pool.
InventoryValuePool validPool(int64_t quantity, Status status, int64_t value) {
  if (quantity < 0 || value < 0) refuseAverage("MWA_INVALID_POOL", "رصيد المخزون والقيمة يجب أن يكونا غير سالبين");
  if (quantity == 0 && value != 0) {
    refuseAverage("MWA_VALUE_WITHOUT_QUANTITY", "قيمة المخزون يجب أن تكون صفراً عندما تكون الكمية صفراً");
  }
  if (quantity == 0) return InventoryValuePool::zero();
  if (status == Status::empty || status == Status::unknown) {
    refuseAverage("MWA_INVALID_STATUS", "المخزون الموجب يجب أن يكون مُقيَّماً");
  }
  return {quantity, value, status};
}

void refuseUnknownPositive(const InventoryValuePool& pool) {
  if (pool.status == Status::unknown && pool.quantity >= 1) {
    refuseAverage("MWA_UNKNOWN_STOCK", "المخزون الحالي غير مُقيَّم. يلزم إعلان تكلفة افتتاحية قبل المتوسط المتحرك");
  }
}

// A single estimated arrival marks the whole pool estimated until it next runs empty.
Status mergedStatus(const InventoryValuePool& pool, Status incoming) {
  // With no units there is no earlier value to mix with, so the incoming status decides, even for
  // a pool that was unknown.
  if (pool.quantity == 0) return incoming;
  if (pool.status == Status::estimatedOpening || incoming == Status::estimatedOpening) return Status::estimatedOpening;
  return pool.status;
}

}  // namespace

// Adds the whole cost of the arrival, not a unit price. A pool of (10, 1000, verified) receiving 5
// units for 800 from a purchase receipt becomes (15, 1800, verified); the same arrival valued by
// an operator makes it estimatedOpening. A total of 0 is accepted and lowers the average.
InventoryValuePool MovingWeightedAverage::receive(const InventoryValuePool& pool, ReceiveProvenance provenance,
                                                  int64_t quantity, int64_t totalValuePiastres) const {
  refuseNegative(quantity, totalValuePiastres);
  if (quantity == 0) refuseAverage("MWA_INVALID_QUANTITY", "كمية الإضافة يجب أن تكون أكبر من صفر");
  refuseUnknownPositive(pool);
  const Status status = mergedStatus(
      pool, provenance == ReceiveProvenance::purchaseReceipt ? Status::verified : Status::estimatedOpening);
  if (status == Status::unknown) refuseAverage("MWA_UNKNOWN_STOCK", "لا يمكن إضافة تكلفة موثقة على مخزون غير مُقيَّم");
  const int64_t newQuantity = checkedAddSignedInt64(pool.quantity, quantity, QStringLiteral("mwa receive quantity"));
  const int64_t newValue =
      checkedAddSignedInt64(pool.totalValuePiastres, totalValuePiastres, QStringLiteral("mwa receive value"));
  return validPool(newQuantity, status, newValue);
}

// Removes units at the current average and returns the cost with the new pool. Taking units one at
// a time from (3, 100) costs 33, 33 and 34, so the costs add up to exactly the 100 that was there.
MwaConsumeResult MovingWeightedAverage::consume(const InventoryValuePool& pool, int64_t quantity) const {
  if (quantity < 0) refuseAverage("MWA_NEGATIVE_INPUT", "الكمية والقيمة يجب أن تكونا غير سالبتين");
  if (quantity == 0) refuseAverage("MWA_INVALID_QUANTITY", "كمية الصرف يجب أن تكون أكبر من صفر");
  refuseUnknownPositive(pool);
  // Catches an unknown pool without units, which the check above lets through; otherwise it would
  // be reported as insufficient stock.
  if (pool.status == Status::unknown) refuseAverage("MWA_UNKNOWN_STOCK", "لا يمكن احتساب تكلفة مخزون غير مُقيَّم");
  if (pool.quantity < quantity) refuseAverage("MWA_INSUFFICIENT_STOCK", "الكمية المطلوبة أكبر من الرصيد المتاح");
  const int64_t cost = allocate(pool, quantity);
  const int64_t newQuantity = checkedSubtractSignedInt64(pool.quantity, quantity, QStringLiteral("mwa consume quantity"));
  const int64_t newValue =
      checkedSubtractSignedInt64(pool.totalValuePiastres, cost, QStringLiteral("mwa consume value"));
  return {validPool(newQuantity, pool.status, newValue), cost};
}

// Returned units come back at the cost they left with, not at today's average, so the average may
// move: 2 units that cost 150 returned to (4, 400) give (6, 550). An estimated cost marks a
// verified pool as estimated, while a verified one does not lift an estimated pool.
InventoryValuePool MovingWeightedAverage::restoreOriginalCost(const InventoryValuePool& pool,
                                                              int64_t originalCostPiastres,
                                                              RestoreProvenance provenance, int64_t quantity) const {
  refuseNegative(quantity, originalCostPiastres);
  if (quantity == 0) refuseAverage("MWA_INVALID_QUANTITY", "كمية المرتجع يجب أن تكون أكبر من صفر");
  refuseUnknownPositive(pool);
  const Status status =
      mergedStatus(pool, provenance == RestoreProvenance::verified ? Status::verified : Status::estimatedOpening);
  if (status == Status::unknown) refuseAverage("MWA_UNKNOWN_STOCK", "لا يمكن إرجاع تكلفة إلى مخزون غير مُقيَّم");
  const int64_t newQuantity = checkedAddSignedInt64(pool.quantity, quantity, QStringLiteral("mwa restore quantity"));
  const int64_t newValue =
      checkedAddSignedInt64(pool.totalValuePiastres, originalCostPiastres, QStringLiteral("mwa restore value"));
  return validPool(newQuantity, status, newValue);
}

// Accepts a zero empty pool or an unknown pool with value 0. The given quantity replaces the
// pool's and is not compared with it, so the caller must pass the units actually on hand: (7, 0,
// unknown) declared as 7 units for 700 becomes (7, 700, estimatedOpening).
InventoryValuePool MovingWeightedAverage::declareOpening(const InventoryValuePool& pool, int64_t quantity,
                                                         InventoryValuationStatus status,
                                                         int64_t totalValuePiastres) const {
  if (status != Status::estimatedOpening) {
    refuseAverage("MWA_INVALID_STATUS", "إعلان قيمة المخزون يقبل التقدير الافتتاحي فقط");
  }
  const bool zeroEmpty = pool.status == Status::empty && pool.quantity == 0 && pool.totalValuePiastres == 0;
  if (!zeroEmpty) {
    if (pool.status == Status::empty) {
      refuseAverage("MWA_INVALID_POOL", "إعلان القيمة يقبل المخزون الفارغ فقط بكمية وقيمة صفر");
    }
    // Refuses a second declaration while valued units remain, so an opening value cannot overwrite
    // a running average.
    if (pool.status != Status::unknown) refuseAverage("MWA_ALREADY_VALUED", "المخزون مُقيَّم بالفعل");
    if (pool.totalValuePiastres != 0) {
      refuseAverage("MWA_INVALID_POOL", "قيمة المخزون غير المُقيَّم يجب أن تكون صفراً قبل الإعلان");
    }
  }
  refuseNegative(quantity, totalValuePiastres);
  return validPool(quantity, Status::estimatedOpening, totalValuePiastres);
}

int64_t MovingWeightedAverage::allocate(const InventoryValuePool& pool, int64_t quantity) {
  // Taking everything hands over the full value, and this also keeps a zero quantity on an empty
  // pool away from the division below.
  if (quantity == pool.quantity) return pool.totalValuePiastres;
  // The cast comes before the multiplication because value times quantity can exceed 64 bits even
  // when the quotient fits. Division drops the fraction: 2 of 3 units worth 100 cost 66, leaving
  // 34.
  const __int128 exact = static_cast<__int128>(pool.totalValuePiastres) * quantity / pool.quantity;
  return checkedSignedInt64(exact, QStringLiteral("mwa allocate %1 of %2").arg(quantity).arg(pool.quantity));
}

}  // namespace orvanta
