#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// A supplier that is not deleted (deleted rows never become one). Optional texts are trimmed and
// absent rather than blank. Only an active supplier gets new purchase invoices; an inactive one
// can still be edited, paid and shown.
struct Supplier {
  QString id;
  QString name;
  std::optional<QString> phone;
  std::optional<QString> notes;
  bool isActive = true;
  DateTime createdAt;
  DateTime updatedAt;

  friend bool operator==(const Supplier&, const Supplier&) = default;
};

// One row of the supplier list: all-time totals in piastres of the goods received on the
// supplier's invoices and of what was paid to it.
struct SupplierWithBalance {
  Supplier supplier;
  int64_t receivedPiastres = 0;
  int64_t paidPiastres = 0;

  // What is owed to the supplier. Both totals are sums of non-negative stored amounts, so the
  // difference always fits 64 bits.
  [[nodiscard]] int64_t balancePiastres() const { return receivedPiastres - paidPiastres; }

  friend bool operator==(const SupplierWithBalance&, const SupplierWithBalance&) = default;
};

void PrintTo(const Supplier& supplier, std::ostream* os);
void PrintTo(const SupplierWithBalance& row, std::ostream* os);

}  // namespace orvanta
