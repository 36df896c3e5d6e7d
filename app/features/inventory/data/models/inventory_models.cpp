/*
 * Turns database rows into the inventory's entities. The entities are filled by position, so a
 * field added to or moved within an entity must be added or moved in these lists too; two
 * neighbours of the same type would swap without a compile error.
 */
#include "features/inventory/data/models/inventory_models.h"

namespace orvanta {

Product toEntity(const ProductModel& row) {
  return {row.id,
          row.name,
          row.categoryId,
          row.barcode,
          row.costPrice,
          row.price,
          static_cast<double>(row.quantity),
          row.inventoryValueTotal,
          parseInventoryValuationStatus(row.inventoryValuationStatus),
          static_cast<double>(row.reorderLevel),
          row.unit,
          row.description,
          row.imageUrl,
          row.expiryDate,
          row.isActive,
          row.createdAt,
          row.updatedAt,
          row.syncedAt,
          row.isDeleted};
}

Category toEntity(const CategoryModel& row) {
  return {row.id, row.name, row.description, row.iconName, row.isActive, row.createdAt, row.updatedAt, row.syncedAt};
}

// A text that is none of the six reads as an adjustment instead of failing, so a row of an unknown
// type can still be shown.
MovementType movementTypeFromText(const QString& text) {
  if (text == QLatin1String("addition")) return MovementType::addition;
  if (text == QLatin1String("subtraction")) return MovementType::subtraction;
  if (text == QLatin1String("adjustment")) return MovementType::adjustment;
  if (text == QLatin1String("return")) return MovementType::return_;
  if (text == QLatin1String("damage")) return MovementType::damage;
  if (text == QLatin1String("initial")) return MovementType::initial;
  return MovementType::adjustment;
}

// A movement stored without a reason gets an empty text, whereas its notes and references pass on
// as stored.
InventoryMovement toEntity(const InventoryMovementModel& row) {
  return {row.id,
          row.productId,
          movementTypeFromText(row.type),
          static_cast<double>(row.quantity),
          static_cast<double>(row.quantityBefore),
          static_cast<double>(row.quantityAfter),
          row.referenceId,
          row.referenceType,
          row.reason.value_or(QString()),
          row.notes,
          row.performedBy,
          row.createdAt,
          row.syncedAt};
}

}  // namespace orvanta
