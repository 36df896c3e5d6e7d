/*
 * Turns valuation statuses into their storage texts and back, and prints statuses and pools in
 * readable form. Writing and parsing hold the same four texts separately, so a new status must be
 * added to both or a stored row stops loading.
 */
#include "features/inventory/domain/entities/inventory_value_pool.h"

namespace orvanta {

QString inventoryValuationStatusText(InventoryValuationStatus status) {
  switch (status) {
    case InventoryValuationStatus::unknown:
      return QStringLiteral("unknown");
    case InventoryValuationStatus::empty:
      return QStringLiteral("empty");
    case InventoryValuationStatus::estimatedOpening:
      return QStringLiteral("estimated_opening");
    case InventoryValuationStatus::verified:
      return QStringLiteral("verified");
  }
  // Reached only by a value outside the enumerators, such as a bad cast.
  return QStringLiteral("unknown");
}

InventoryValuationStatusFormatError::InventoryValuationStatusFormatError(QString source)
    : std::runtime_error("Unknown inventory valuation status"), source_(std::move(source)) {}

// The match is exact and case-sensitive: "Verified" or an empty text throws, with the text kept in
// source().
InventoryValuationStatus parseInventoryValuationStatus(const QString& text) {
  if (text == QLatin1String("unknown")) return InventoryValuationStatus::unknown;
  if (text == QLatin1String("empty")) return InventoryValuationStatus::empty;
  if (text == QLatin1String("estimated_opening")) return InventoryValuationStatus::estimatedOpening;
  if (text == QLatin1String("verified")) return InventoryValuationStatus::verified;
  throw InventoryValuationStatusFormatError(text);
}

void PrintTo(InventoryValuationStatus status, std::ostream* os) {
  *os << inventoryValuationStatusText(status).toStdString();
}

// Five verified units worth 1200 piastres print as (5, 1200, verified).
void PrintTo(const InventoryValuePool& pool, std::ostream* os) {
  *os << "(" << pool.quantity << ", " << pool.totalValuePiastres << ", "
      << inventoryValuationStatusText(pool.status).toStdString() << ")";
}

}  // namespace orvanta
