#pragma once

#include "core/database/tables/categories_table.h"
#include "core/database/tables/inventory_movements_table.h"
#include "core/database/tables/products_table.h"
#include "features/inventory/domain/entities/product.h"

namespace orvanta {

// Row to entity. A product's stored status text must be one of the four
// (InventoryValuationStatusFormatError otherwise).
[[nodiscard]] Product toEntity(const ProductModel& row);
[[nodiscard]] Category toEntity(const CategoryModel& row);
[[nodiscard]] InventoryMovement toEntity(const InventoryMovementModel& row);

[[nodiscard]] MovementType movementTypeFromText(const QString& text);

}  // namespace orvanta
