/*
 * Turns the stock lines of one document into one request per product for the stock writer, then
 * folds the writer's answers back into maps keyed by line id. The lines are grouped by product
 * first; an outbound batch becomes consume requests and any other direction restore requests,
 * handed over in a single call. The groups point into the batch's own line vector and copy nothing
 * from it but the product id, so that vector must stay unchanged until the requests are built. The
 * request id depends only on direction, product and document reference, which is what lets a
 * repeated batch meet its earlier writes.
 */
#include "features/inventory/data/datasources/stock_line_mutations.h"

#include "core/costing/cost_basis.h"
#include "core/utils/money.h"

#include <stdexcept>

namespace orvanta {

namespace {

struct ProductLines {
  QString productId;
  std::vector<const StockLineMutation*> lines;
};

std::vector<ProductLines> groupedLineMutations(const std::vector<StockLineMutation>& lines) {
  std::vector<ProductLines> groups;
  // Product id to position in `groups`. Positions stay valid when push_back moves the vector,
  // which pointers to its elements would not. Lines for A, B, A give A with the first and third
  // line, then B; a product with only zero lines gets no group and so no request.
  QHash<QString, size_t> indexOf;
  for (const StockLineMutation& line : lines) {
    if (line.quantity == 0) continue;
    auto found = indexOf.constFind(line.productId);
    if (found == indexOf.constEnd()) {
      found = indexOf.insert(line.productId, groups.size());
      groups.push_back({line.productId, {}});
    }
    groups[*found].lines.push_back(&line);
  }
  return groups;
}

// None unless every line carries a moving-average cost; estimated when any of them is.
std::optional<QString> weakestMwaCostBasis(const std::vector<const StockLineMutation*>& lines) {
  // Without this an empty list would pass the loop untouched and come out as verified.
  if (lines.empty()) return std::nullopt;
  bool estimated = false;
  for (const StockLineMutation* line : lines) {
    const CostBasis basis = CostBasis::parse(line->originalCostPiastres, line->costBasis);
    // One such line settles it for the whole product: the request then carries no basis of its
    // own, while its lines keep theirs.
    if (!line->originalCostPiastres || !basis.isMovingWeightedAverage()) return std::nullopt;
    if (basis.kind() == CostBasisKind::movingWeightedAverageEstimated) estimated = true;
  }
  return QString::fromLatin1(estimated ? CostBasis::kMovingWeightedAverageEstimated
                                       : CostBasis::kMovingWeightedAverageVerified);
}

}  // namespace

StockLineMutationOutcome applyStockLineMutations(StockMutationPort& writer, const StockLineMutationBatch& batch) {
  std::vector<StockMutationResult> results;
  if (batch.direction == StockDirection::outbound) {
    std::vector<StockConsumeRequest> requests;
    for (const ProductLines& group : groupedLineMutations(batch.lines)) {
      // Filled by position, so this list must follow the declaration order of StockConsumeRequest.
      StockConsumeRequest request{group.productId,
                                  {},
                                  passiveMovementId(batch.direction, group.productId, batch.referenceId, batch.referenceType),
                                  batch.referenceType,
                                  batch.referenceId,
                                  batch.performedBy,
                                  batch.reason,
                                  batch.movementType};
      for (const StockLineMutation* line : group.lines) {
        request.lines.push_back({line->lineId, line->quantity, line->reissued, line->originalCostPiastres, line->costBasis});
      }
      requests.push_back(std::move(request));
    }
    results = writer.consumeAll(requests);
  } else {
    std::vector<StockRestoreRequest> requests;
    for (const ProductLines& group : groupedLineMutations(batch.lines)) {
      StockRestoreRequest request;
      request.productId = group.productId;
      // The sum starts as a known 0 and turns to none for good at the first line without a cost:
      // 300, none, 200 gives none, not 500.
      std::optional<int64_t> cost = int64_t{0};
      for (const StockLineMutation* line : group.lines) {
        request.quantity = checkedAddSignedInt64(request.quantity, line->quantity, QStringLiteral("stock restore quantity"));
        if (!line->originalCostPiastres) {
          cost.reset();
        } else if (cost) {
          // Absolute amounts are summed, so -300 and 200 make 500 rather than cancelling out. The
          // lines pushed below keep their cost as it came, sign included.
          cost = checkedAddSignedInt64(
              *cost, checkedAbsSignedInt64(*line->originalCostPiastres, QStringLiteral("stock restore cost")),
              QStringLiteral("stock restore cost"));
        }
        request.lines.push_back({line->lineId, line->quantity, line->originalCostPiastres, line->costBasis});
      }
      request.originalCostPiastres = cost;
      request.costBasis = weakestMwaCostBasis(group.lines);
      request.requestId = passiveMovementId(batch.direction, group.productId, batch.referenceId, batch.referenceType);
      request.referenceType = batch.referenceType;
      request.referenceId = batch.referenceId;
      request.performedBy = batch.performedBy;
      request.reason = batch.reason;
      request.movementType = batch.movementType;
      requests.push_back(std::move(request));
    }
    results = writer.restoreAll(requests);
  }
  StockLineMutationOutcome outcome;
  for (const StockMutationResult& result : results) {
    // QHash::insert replaces the value of a key that is already there, so line ids have to be
    // distinct across the products of a batch, or the later product's answer hides the earlier
    // one.
    outcome.lineCosts.insert(result.lineCosts);
    outcome.restoreDispositions.insert(result.restoreDispositions);
  }
  return outcome;
}

StockRestoreDisposition requireRestoreDisposition(const QHash<QString, StockRestoreDisposition>& dispositions,
                                                  const QString& lineId) {
  const auto found = dispositions.constFind(lineId);
  if (found == dispositions.constEnd()) {
    throw std::logic_error("missing restore disposition for " + lineId.toStdString());
  }
  return *found;
}

}  // namespace orvanta
