#pragma once

#include <QString>

#include <cstdint>
#include <ostream>
#include <stdexcept>

namespace orvanta {

// How far a product's stock value can be trusted; stored by its text in
// products.inventory_valuation_status and in the status columns of inventory_value_events.
enum class InventoryValuationStatus { unknown, empty, estimatedOpening, verified };

// "unknown", "empty", "estimated_opening", "verified".
[[nodiscard]] QString inventoryValuationStatusText(InventoryValuationStatus status);

// A stored text that is none of the four.
class InventoryValuationStatusFormatError : public std::runtime_error {
 public:
  explicit InventoryValuationStatusFormatError(QString source);
  [[nodiscard]] const QString& source() const { return source_; }

 private:
  QString source_;
};

// Exactly the four storage texts; anything else throws InventoryValuationStatusFormatError
// ("Unknown inventory valuation status").
[[nodiscard]] InventoryValuationStatus parseInventoryValuationStatus(const QString& text);

// One product's stock value pool: units on hand, their value in piastres and how it is known.
// Every pool the engine hands out keeps the invariants: nothing negative; no units means exactly
// (0, 0, empty); units mean estimatedOpening or verified. Stock that predates valuation reads as
// (quantity, 0, unknown) until its opening value is declared.
struct InventoryValuePool {
  int64_t quantity = 0;
  int64_t totalValuePiastres = 0;
  InventoryValuationStatus status = InventoryValuationStatus::empty;

  [[nodiscard]] static constexpr InventoryValuePool zero() { return {}; }

  friend bool operator==(const InventoryValuePool&, const InventoryValuePool&) = default;
};

void PrintTo(InventoryValuationStatus status, std::ostream* os);
void PrintTo(const InventoryValuePool& pool, std::ostream* os);

}  // namespace orvanta
