#pragma once

#include "core/database/table.h"

namespace orvanta {

// The receipt of one customer merge, keyed by the merge command's request id, so a repeated command
// finds it instead of merging twice. Immutable: the merge guards refuse every update and delete.
#define ORVANTA_CUSTOMER_MERGES_COLUMNS(X)                              \
  X(requestId, QString, "request_id", )                                 \
  X(sourceId, QString, "source_id", .references("customers", "id"))     \
  X(survivorId, QString, "survivor_id", .references("customers", "id")) \
  X(actorId, QString, "actor_id", .references("users", "id"))           \
  X(reason, QString, "reason", )                                        \
  X(previewJson, QString, "preview_json", )                             \
  X(mergedAt, DateTime, "merged_at", )

ORVANTA_DECLARE_TABLE(CustomerMerges, CustomerMergeModel, CustomerMergesCompanion, ORVANTA_CUSTOMER_MERGES_COLUMNS,
                      static CustomerMergesCompanion insert(QString requestId, QString sourceId,
                                                            QString survivorId, QString actorId,
                                                            QString reason, QString previewJson,
                                                            DateTime mergedAt);)

}  // namespace orvanta
