#pragma once

#include "core/database/tables/shifts_table.h"
#include "features/cash_register/domain/entities/shift.h"

namespace orvanta {

// A stored shift as the domain value, every column copied unchanged.
[[nodiscard]] Shift toEntity(const ShiftModel& row);

}  // namespace orvanta
