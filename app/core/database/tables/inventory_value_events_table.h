#pragma once

#include "core/database/table.h"

namespace orvanta {

// The append-only journal of stock value pools: one row per applied stock command, written with the
// product's pool update and a stock movement whose id equals request_id. Updates and deletes abort.
// An insert whose request_id is already stored is skipped without an error, so a writer must check
// AppDatabase::changes() after its insert: 0 means no event was written and the pool must not move.
#define ORVANTA_INVENTORY_VALUE_EVENTS_COLUMNS(X)                                               \
  X(requestId, QString, "request_id", .length(1, 100))                                          \
  X(productId, QString, "product_id", .length(1, 100).references("products", "id", "RESTRICT")) \
  X(operation, QString, "operation", .length(1, 50))                                            \
  X(quantityBefore, int64_t, "quantity_before", )                                               \
  X(quantityAfter, int64_t, "quantity_after", )                                                 \
  X(valueBefore, int64_t, "value_before", )                                                     \
  X(valueAfter, int64_t, "value_after", )                                                       \
  X(cogsPiastres, int64_t, "cogs_piastres", )                                                   \
  X(statusBefore, QString, "status_before", .length(1, 50))                                     \
  X(statusAfter, QString, "status_after", .length(1, 50))                                       \
  X(requestFingerprint, QString, "request_fingerprint", )                                       \
  X(createdAt, DateTime, "created_at", )

ORVANTA_DECLARE_TABLE(InventoryValueEvents, InventoryValueEventModel, InventoryValueEventsCompanion, ORVANTA_INVENTORY_VALUE_EVENTS_COLUMNS,
                      static InventoryValueEventsCompanion insert(QString requestId, QString productId,
                                                                  QString operation, int64_t quantityBefore,
                                                                  int64_t quantityAfter, int64_t valueBefore,
                                                                  int64_t valueAfter, int64_t cogsPiastres,
                                                                  QString statusBefore, QString statusAfter,
                                                                  QString requestFingerprint,
                                                                  DateTime createdAt);)

}  // namespace orvanta
