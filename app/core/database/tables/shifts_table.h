#pragma once

#include "core/database/table.h"

namespace orvanta {

// One cash-drawer shift. Open while closed_at is NULL and is_deleted is 0; the current shift is the
// open row with the latest opened_at. Nothing in SQL limits the number of open rows: the opening
// writer refuses a second one. Balances are piastres and carry no sign check; closing_balance of an
// open shift is only a copy of the float, never its expected cash.
#define ORVANTA_SHIFTS_COLUMNS(X)                                                              \
  X(id, QString, "id", .length(36, 36))                                                        \
  X(employeeId, QString, "employee_id", .length(36, 36).references("users", "id", "RESTRICT")) \
  X(openingBalance, int64_t, "opening_balance", )                                              \
  X(closingBalance, std::optional<int64_t>, "closing_balance", )                               \
  X(actualBalance, std::optional<int64_t>, "actual_balance", )                                 \
  X(difference, std::optional<int64_t>, "difference", )                                        \
  X(notes, std::optional<QString>, "notes", )                                                  \
  X(openedAt, DateTime, "opened_at", )                                                         \
  X(closedAt, std::optional<DateTime>, "closed_at", )                                          \
  X(createdAt, DateTime, "created_at", )                                                       \
  X(updatedAt, DateTime, "updated_at", )                                                       \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                          \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

ORVANTA_DECLARE_TABLE(Shifts, ShiftModel, ShiftsCompanion, ORVANTA_SHIFTS_COLUMNS,
                      static ShiftsCompanion insert(QString id, QString employeeId, int64_t openingBalance,
                                                    DateTime openedAt, DateTime createdAt,
                                                    DateTime updatedAt);)

}  // namespace orvanta
