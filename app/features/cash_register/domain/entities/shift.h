#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// One cash-drawer shift: the thirteen columns of its row. Amounts are piastres. Open while
// closedAt is empty; closingBalance, actualBalance and difference are final once it is closed
// (before the close closingBalance only repeats the float).
struct Shift {
  QString id;
  QString employeeId;  // who opened it
  int64_t openingBalance = 0;
  std::optional<int64_t> closingBalance;  // the expected cash at the close
  std::optional<int64_t> actualBalance;   // the counted cash
  std::optional<int64_t> difference;      // counted − expected
  std::optional<QString> notes;
  DateTime openedAt;
  std::optional<DateTime> closedAt;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;

  [[nodiscard]] bool isOpen() const { return !closedAt.has_value(); }

  friend bool operator==(const Shift&, const Shift&) = default;
};

void PrintTo(const Shift& shift, std::ostream* os);

}  // namespace orvanta
