/*
 * Defines the inventory_movements table, its AppDatabase handle and the companion for one stock
 * movement.
 */
#include "core/database/tables/inventory_movements_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(InventoryMovements, "inventory_movements", ORVANTA_INVENTORY_MOVEMENTS_COLUMNS,)

TableHandle<InventoryMovements> AppDatabase::inventoryMovements() { return table<InventoryMovements>(); }

// Quantities are stored as passed; quantityAfter is not computed from the other two. reason, notes
// and the reference fields stay unassigned, so a financial movement needs its referenceType set
// before the insert, or the row does not count as financial.
InventoryMovementsCompanion InventoryMovementsCompanion::insert(QString id, QString productId, QString type,
                                                                int64_t quantity, int64_t quantityBefore,
                                                                int64_t quantityAfter, QString performedBy,
                                                                DateTime createdAt) {
  InventoryMovementsCompanion c;
  c.id = std::move(id);
  c.productId = std::move(productId);
  c.type = std::move(type);
  c.quantity = quantity;
  c.quantityBefore = quantityBefore;
  c.quantityAfter = quantityAfter;
  c.performedBy = std::move(performedBy);
  c.createdAt = createdAt;
  return c;
}

}  // namespace orvanta
