#pragma once

#include "core/database/table.h"

namespace orvanta {

// One change of a product's stock count, written by the stock engine only. Movements whose
// reference_type is "inventory_gain" or "inventory_loss" are financial: frozen in every column but
// synced_at and never deleted. An insert over the id of a financial movement is skipped without an
// error, so a writer must check AppDatabase::changes() after its insert.
#define ORVANTA_INVENTORY_MOVEMENTS_COLUMNS(X)                                                  \
  X(id, QString, "id", .length(1, 100))                                                         \
  X(productId, QString, "product_id", .length(1, 100).references("products", "id", "RESTRICT")) \
  X(type, QString, "type", .length(1, 50))                                                      \
  X(quantity, int64_t, "quantity", )                                                            \
  X(quantityBefore, int64_t, "quantity_before", )                                               \
  X(quantityAfter, int64_t, "quantity_after", )                                                 \
  X(reason, std::optional<QString>, "reason", )                                                 \
  X(referenceId, std::optional<QString>, "reference_id", .length(1, 100))                       \
  X(referenceType, std::optional<QString>, "reference_type", )                                  \
  X(notes, std::optional<QString>, "notes", )                                                   \
  X(performedBy, QString, "performed_by", .length(1, 100))                                      \
  X(createdAt, DateTime, "created_at", )                                                        \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

ORVANTA_DECLARE_TABLE(InventoryMovements, InventoryMovementModel, InventoryMovementsCompanion, ORVANTA_INVENTORY_MOVEMENTS_COLUMNS,
                      static InventoryMovementsCompanion insert(QString id, QString productId, QString type,
                                                                int64_t quantity, int64_t quantityBefore,
                                                                int64_t quantityAfter, QString performedBy,
                                                                DateTime createdAt);)

}  // namespace orvanta
