#pragma once

#include "core/utils/date_time.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <ostream>

namespace orvanta {

// One cash expense paid out of the drawer (an "expense" transaction row). The amount is positive
// piastres.
struct Expense {
  QString id;
  QString category;
  int64_t amount = 0;
  QString description;
  QString employeeId;
  QString shiftId;
  DateTime createdAt;
  DateTime updatedAt;
  std::optional<DateTime> syncedAt;
  bool isDeleted = false;

  friend bool operator==(const Expense&, const Expense&) = default;
};

void PrintTo(const Expense& expense, std::ostream* os);

}  // namespace orvanta
