/*
 * Defines the customer_merges table, keyed by request, gives AppDatabase a typed handle to it and
 * builds the companion for a merge receipt.
 */
#include "core/database/tables/customer_merges_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// The checks refuse merging a customer into itself, and a request id or reason made of spaces
// alone.
ORVANTA_DEFINE_TABLE(CustomerMerges, "customer_merges", ORVANTA_CUSTOMER_MERGES_COLUMNS,
    .primaryKey({QStringLiteral("request_id")})
    .tableConstraint("CHECK (source_id != survivor_id)")
    .tableConstraint("CHECK (length(trim(request_id)) > 0)")
    .tableConstraint("CHECK (length(trim(reason)) > 0)"))

TableHandle<CustomerMerges> AppDatabase::customerMerges() { return table<CustomerMerges>(); }

// Covers every column. sourceId and survivorId are adjacent strings, and swapping them still
// passes the checks.
CustomerMergesCompanion CustomerMergesCompanion::insert(QString requestId, QString sourceId,
                                                        QString survivorId, QString actorId, QString reason,
                                                        QString previewJson, DateTime mergedAt) {
  CustomerMergesCompanion c;
  c.requestId = std::move(requestId);
  c.sourceId = std::move(sourceId);
  c.survivorId = std::move(survivorId);
  c.actorId = std::move(actorId);
  c.reason = std::move(reason);
  c.previewJson = std::move(previewJson);
  c.mergedAt = mergedAt;
  return c;
}

}  // namespace orvanta
