#pragma once

#include "features/inventory/domain/repositories/stock_mutation_port.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace orvanta {

// One document line that moves stock.
struct StockLineMutation {
  QString lineId;
  QString productId;
  int64_t quantity = 0;  // lines of 0 are ignored
  bool reissued = false;  // a cafeteria replacement line re-issuing stock a void restored
  std::optional<int64_t> originalCostPiastres = std::nullopt;  // returned lines: the absolute cost they left with
  std::optional<QString> costBasis = std::nullopt;
};

// One document's stock change.
struct StockLineMutationBatch {
  std::vector<StockLineMutation> lines;
  QString referenceType;
  QString referenceId;
  StockDirection direction = StockDirection::outbound;
  QString movementType;
  QString performedBy;
  QString reason;
};

struct StockLineMutationOutcome {
  QHash<QString, StockCostSnapshot> lineCosts;                   // outbound batches
  QHash<QString, StockRestoreDisposition> restoreDispositions;  // inbound batches
};

// Moves a document's stock: the lines grouped by product in first-seen order, one consume
// (outbound) or restore (inbound) per product under passiveMovementId(direction, product,
// reference id, reference type), all handed to the writer's consumeAll or restoreAll, which
// writes them in that order. On the database worker, inside the caller's transaction: whatever
// the writer throws passes on, and none of the batch's products stays written. Running the same batch again replays every product's write.
StockLineMutationOutcome applyStockLineMutations(StockMutationPort& writer, const StockLineMutationBatch& batch);

// The line's disposition; a std::logic_error ("missing restore disposition for <id>") when the
// map has none, as for a line of quantity 0 that was never sent.
StockRestoreDisposition requireRestoreDisposition(const QHash<QString, StockRestoreDisposition>& dispositions,
                                                  const QString& lineId);

}  // namespace orvanta
