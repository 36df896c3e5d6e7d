/*
 * Looks a stock movement up by its id alone; an empty result tells the caller that no row matched
 * that id.
 */
#include "core/database/daos/inventory_movements_dao.h"

#include "core/database/app_database.h"

namespace orvanta {

InventoryMovementsDao& AppDatabase::inventoryMovementsDao() { return dao<InventoryMovementsDao>(); }

InventoryMovementsDao::InventoryMovementsDao(AppDatabase& db) : db_(db) {}

std::optional<InventoryMovementModel> InventoryMovementsDao::getMovementById(const QString& id) {
  return db_.inventoryMovements().lookup("WHERE id = ?", {id});
}

}  // namespace orvanta
