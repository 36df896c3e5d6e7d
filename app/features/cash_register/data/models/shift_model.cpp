/*
 * Copies a shift row read from the database, field by field, into the domain's Shift.
 */
#include "features/cash_register/data/models/shift_model.h"

namespace orvanta {

Shift toEntity(const ShiftModel& row) {
  // Positional, so this order must follow Shift's members; swapping closingBalance and
  // actualBalance would still compile.
  return Shift{row.id,       row.employeeId, row.openingBalance, row.closingBalance, row.actualBalance,
               row.difference, row.notes,    row.openedAt,       row.closedAt,       row.createdAt,
               row.updatedAt, row.syncedAt,  row.isDeleted};
}

}  // namespace orvanta
