#pragma once

#include "core/utils/date_time.h"
#include "features/inventory/domain/entities/inventory_value_pool.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace orvanta {

// A stocked article as every feature reads it. Quantity, stock value and valuation status are
// the stock engine's; the catalogue only reads them.
struct Product {
  QString id;
  QString name;
  QString categoryId;
  std::optional<QString> barcode;
  int64_t costPrice = 0;  // reference cost per unit, not the stock value
  int64_t price = 0;
  double quantity = 0;
  int64_t inventoryValueTotal = 0;
  InventoryValuationStatus inventoryValuationStatus = InventoryValuationStatus::empty;
  double reorderLevel = 10;
  QString unit = QStringLiteral("piece");
  std::optional<QString> description;
  std::optional<QString> imageUrl;
  std::optional<DateTime> expiryDate;
  bool isActive = true;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;

  friend bool operator==(const Product&, const Product&) = default;
};

struct Category {
  QString id;
  QString name;
  std::optional<QString> description{};
  std::optional<QString> iconName{};
  bool isActive = true;
  DateTime createdAt{};
  DateTime updatedAt{};
  std::optional<DateTime> syncedAt{};

  friend bool operator==(const Category&, const Category&) = default;
};

// The stored `type` texts; any other text reads as adjustment.
enum class MovementType { addition, subtraction, adjustment, return_, damage, initial };

struct InventoryMovement {
  QString id;
  QString productId;
  MovementType type = MovementType::adjustment;
  double quantity = 0;
  double quantityBefore = 0;
  double quantityAfter = 0;
  std::optional<QString> referenceId;
  std::optional<QString> referenceType;
  QString reason;  // a stored null reads as ""
  std::optional<QString> notes;
  QString performedBy;
  DateTime createdAt;
  std::optional<DateTime> syncedAt;

  friend bool operator==(const InventoryMovement&, const InventoryMovement&) = default;
};

}  // namespace orvanta
