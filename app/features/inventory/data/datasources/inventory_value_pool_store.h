#pragma once

#include "core/utils/date_time.h"
#include "features/inventory/domain/services/moving_weighted_average.h"
#include "features/inventory/domain/services/mwa_command.h"

#include <QString>

#include <functional>
#include <optional>

namespace orvanta {

class AppDatabase;
struct InventoryValueEventModel;

// The operation stored in inventory_value_events.operation ("correct" is allowed by the table but
// never written).
enum class MwaOperation { receive, consume, restore, declareOpening };
[[nodiscard]] QString mwaOperationText(MwaOperation operation);
[[nodiscard]] MwaOperation mwaOperationOf(const MwaCommand& command);

struct MwaApplyResult {
  InventoryValuePool pool;
  int64_t quantityBefore = 0;
  int64_t cogsPiastres = 0;
  InventoryValuationStatus statusBefore = InventoryValuationStatus::empty;
  bool replayed = false;

  // The result an applied step left behind, as a replay.
  [[nodiscard]] static MwaApplyResult fromEvent(const InventoryValueEventModel& event);
};

// Runs `body` in a transaction that holds the database's write lock from its first statement:
// a new transaction begins IMMEDIATE, and a joined one must already be writing (every
// transaction of AppDatabase begins IMMEDIATE). So no other connection can write between the
// stock engine's read of a pool and its write.
void inStockWriteTransaction(AppDatabase& db, const std::function<void()>& body);

// Throws std::logic_error unless a transaction holding the write lock is open.
void requireStockWriteTransaction(AppDatabase& db);

// Applies one command to one product's pool and journals it, idempotently by request id and
// fingerprint. On the database worker only; joins the caller's transaction.
class InventoryValuePoolStore {
 public:
  explicit InventoryValuePoolStore(AppDatabase& db, std::function<DateTime()> now = {});

  // The event for the trimmed request id decides: same product and fingerprint → its result,
  // replayed; anything else stored → "MWA_REQUEST_ID_COLLISION". Otherwise the pool step, the
  // product's four pool columns and one event row, stamped `occurredAt` or now.
  MwaApplyResult apply(const MwaCommand& command, const QString& productId, const QString& requestFingerprint,
                       const QString& requestId, std::optional<DateTime> occurredAt = std::nullopt) const;

  // The same step for a request whose id the caller has found unused and whose product it has
  // read as `before` inside the open write transaction (required): no reads, the writes alone.
  MwaApplyResult applyFresh(const MwaCommand& command, const QString& productId, const InventoryValuePool& before,
                            const QString& requestFingerprint, const QString& requestId,
                            std::optional<DateTime> occurredAt = std::nullopt) const;

  [[nodiscard]] DateTime now() const { return now_(); }

 private:
  AppDatabase& db_;
  MovingWeightedAverage mwa_;
  std::function<DateTime()> now_;
};

}  // namespace orvanta
