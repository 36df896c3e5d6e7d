/*
 * Defines the inventory_value_events table with its row checks, gives AppDatabase a typed handle
 * to it and builds the companion for one event. An event records a product's quantity, value and
 * status on both sides of a stock command, along with the cost figure.
 */
#include "core/database/tables/inventory_value_events_table.h"

#include "core/database/app_database.h"

namespace orvanta {

// Each check looks at a single column: quantities, values and cost may be 0 but not negative, and
// operation and status must match the listed words exactly. How the before and after figures
// relate is left to the writer. A new operation or status has to be added here first, or its
// inserts are refused.
ORVANTA_DEFINE_TABLE(InventoryValueEvents, "inventory_value_events", ORVANTA_INVENTORY_VALUE_EVENTS_COLUMNS,
    .primaryKey({QStringLiteral("request_id")})
    .tableConstraint("CHECK (operation IN ('receive', 'consume', 'restore', 'declare_opening', 'correct'))")
    .tableConstraint("CHECK (quantity_before >= 0)")
    .tableConstraint("CHECK (quantity_after >= 0)")
    .tableConstraint("CHECK (value_before >= 0)")
    .tableConstraint("CHECK (value_after >= 0)")
    .tableConstraint("CHECK (cogs_piastres >= 0)")
    .tableConstraint("CHECK (status_before IN ('unknown', 'empty', 'estimated_opening', 'verified'))")
    .tableConstraint("CHECK (status_after IN ('unknown', 'empty', 'estimated_opening', 'verified'))")
    .tableConstraint("CHECK (length(request_fingerprint) > 0)"))

TableHandle<InventoryValueEvents> AppDatabase::inventoryValueEvents() { return table<InventoryValueEvents>(); }

// Fills every column, as this table has no optional ones. Each before argument is directly
// followed by its after counterpart of the same type, so keep that order at call sites.
InventoryValueEventsCompanion InventoryValueEventsCompanion::insert(QString requestId, QString productId,
                                                                    QString operation, int64_t quantityBefore,
                                                                    int64_t quantityAfter,
                                                                    int64_t valueBefore, int64_t valueAfter,
                                                                    int64_t cogsPiastres,
                                                                    QString statusBefore, QString statusAfter,
                                                                    QString requestFingerprint,
                                                                    DateTime createdAt) {
  InventoryValueEventsCompanion c;
  c.requestId = std::move(requestId);
  c.productId = std::move(productId);
  c.operation = std::move(operation);
  c.quantityBefore = quantityBefore;
  c.quantityAfter = quantityAfter;
  c.valueBefore = valueBefore;
  c.valueAfter = valueAfter;
  c.cogsPiastres = cogsPiastres;
  c.statusBefore = std::move(statusBefore);
  c.statusAfter = std::move(statusAfter);
  c.requestFingerprint = std::move(requestFingerprint);
  c.createdAt = createdAt;
  return c;
}

}  // namespace orvanta
