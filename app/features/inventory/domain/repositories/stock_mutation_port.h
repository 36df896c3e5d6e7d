#pragma once

#include "core/costing/passive_movement_identity.h"
#include "core/utils/date_time.h"
#include "features/inventory/domain/entities/inventory_value_pool.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace orvanta {

// ---- Requests ----

struct StockReceiveRequest {
  QString productId;
  int64_t quantity = 0;
  int64_t totalValuePiastres = 0;  // the cost of the whole quantity
  QString requestId;               // "mwa:purchase_receipt:<receipt id>:<invoice line id>"
  QString referenceType = QStringLiteral("purchase_receipt");
  QString referenceId;  // the receipt id
  QString performedBy;
  QString reason = QStringLiteral("استلام بضاعة من مورد");
  QString movementType = QStringLiteral("addition");
};

struct StockConsumeLine {
  QString lineId;
  int64_t quantity = 0;
  // The three below only tell requests apart (they enter the fingerprint).
  bool reissued = false;
  std::optional<int64_t> originalCostPiastres = std::nullopt;
  std::optional<QString> costBasis = std::nullopt;
};

struct StockConsumeRequest {
  QString productId;
  std::vector<StockConsumeLine> lines;
  QString requestId;
  QString referenceType;
  QString referenceId;
  QString performedBy;
  QString reason;
  QString movementType;

  [[nodiscard]] int64_t quantity() const;  // the sum of the lines' quantities
};

struct StockRestoreLine {
  QString lineId;
  int64_t quantity = 0;
  std::optional<int64_t> originalCostPiastres = std::nullopt;  // absolute
  std::optional<QString> costBasis = std::nullopt;             // as stored with the original line
};

// With no lines the request stands for one line whose id is the request id and whose quantity,
// cost and basis are the request's own.
struct StockRestoreRequest {
  QString productId;
  int64_t quantity = 0;
  std::optional<int64_t> originalCostPiastres = std::nullopt;
  std::optional<QString> costBasis = std::nullopt;
  std::vector<StockRestoreLine> lines;
  QString requestId;
  QString referenceType;
  QString referenceId;
  QString performedBy;
  QString reason;
  QString movementType;
};

struct StockDeclareOpeningRequest {
  QString productId;
  int64_t quantity = 0;
  int64_t totalValuePiastres = 0;
  InventoryValuationStatus status = InventoryValuationStatus::estimatedOpening;
  QString requestId;  // "opening:<product id>"
  QString referenceType = QStringLiteral("opening_balance");
  QString referenceId;
  QString performedBy;
  QString reason;
  QString movementType = QStringLiteral("initial");
};

enum class StockValuedManualMovementDirection { loss, gain };
[[nodiscard]] QString stockValuedManualMovementDirectionName(StockValuedManualMovementDirection direction);

// A counted gain or loss. A gain brings its total cost (0 only when confirmed); a loss takes
// the pool's average and no cost.
struct StockValuedManualMovementRequest {
  QString requestId;
  QString productId;
  StockValuedManualMovementDirection direction = StockValuedManualMovementDirection::loss;
  int64_t quantity = 0;  // the size of the gain or loss
  DateTime occurredAt;
  QString performedBy;
  QString reason;
  std::optional<int64_t> costPiastres = std::nullopt;
  bool zeroCostConfirmed = false;
};

// ---- Results ----

enum class StockRestoreDisposition { restored, skippedUnknownCost };

struct StockCostSnapshot {
  int64_t costPiastres = 0;
  QString costBasis;
  friend bool operator==(const StockCostSnapshot&, const StockCostSnapshot&) = default;
};

struct StockMutationResult {
  QString productId;
  int64_t quantityBefore = 0;
  int64_t quantityAfter = 0;
  int64_t cogsPiastres = 0;
  bool replayed = false;
  int64_t movedValuePiastres = 0;  // valued manual movements only
  QHash<QString, StockCostSnapshot> lineCosts;                   // consume only
  QHash<QString, StockRestoreDisposition> restoreDispositions;  // restore only
  std::optional<InventoryValuationStatus> statusBefore = std::nullopt;
};

// The one way the rest of the system changes stock. Every operation runs synchronously on the
// database worker and joins the caller's transaction when one is open (opening its own
// otherwise), so a caller that writes a document and its stock in one step rolls both back
// together. A request repeated with the same content returns the first result with `replayed`
// and writes nothing; a request id reused for other content fails with
// "MWA_REQUEST_ID_COLLISION". Failures are the AppExceptions of the stock engine.
class StockMutationPort {
 public:
  virtual ~StockMutationPort() = default;

  virtual StockMutationResult receive(const StockReceiveRequest& request) = 0;
  virtual StockMutationResult consume(const StockConsumeRequest& request) = 0;
  virtual StockMutationResult restore(const StockRestoreRequest& request) = 0;
  // Several requests at once, in one transaction: the results of consume (restore) called for
  // each in turn, in order, and the same writes; a failure leaves none of them. A writer may
  // read what all of them need before the first write.
  virtual std::vector<StockMutationResult> consumeAll(const std::vector<StockConsumeRequest>& requests) = 0;
  virtual std::vector<StockMutationResult> restoreAll(const std::vector<StockRestoreRequest>& requests) = 0;
  virtual StockMutationResult declareOpening(const StockDeclareOpeningRequest& request) = 0;
  virtual StockMutationResult recordValuedManualMovement(const StockValuedManualMovementRequest& request) = 0;
};

}  // namespace orvanta
