/*
 * Defines the shifts table, gives AppDatabase a typed handle to it and builds the companion for a
 * new shift.
 */
#include "core/database/tables/shifts_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(Shifts, "shifts", ORVANTA_SHIFTS_COLUMNS,)

TableHandle<Shifts> AppDatabase::shifts() { return table<Shifts>(); }

// Leaves closedAt unset, which is what makes the new row an open shift.
ShiftsCompanion ShiftsCompanion::insert(QString id, QString employeeId, int64_t openingBalance,
                                        DateTime openedAt, DateTime createdAt, DateTime updatedAt) {
  ShiftsCompanion c;
  c.id = std::move(id);
  c.employeeId = std::move(employeeId);
  c.openingBalance = openingBalance;
  c.openedAt = openedAt;
  c.createdAt = createdAt;
  c.updatedAt = updatedAt;
  return c;
}

}  // namespace orvanta
