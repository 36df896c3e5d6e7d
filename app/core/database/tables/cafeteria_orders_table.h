#pragma once

#include "core/database/table.h"

namespace orvanta {

// One kitchen order: billed to a running session's tab (session_id) or a walk-in sale for a named
// customer. status is free text of 1..50 here; the cafeteria keeps it to "pending", "preparing",
// "ready", "completed" and "cancelled". total, customer_name, employee_id and created_at never
// change after insert.
#define ORVANTA_CAFETERIA_ORDERS_COLUMNS(X)                                                                    \
  X(id, QString, "id", .length(36, 36))                                                                        \
  X(sessionId, std::optional<QString>, "session_id", .length(36, 36).references("sessions", "id", "SET NULL")) \
  X(customerName, std::optional<QString>, "customer_name", .length(1, 200))                                    \
  X(total, int64_t, "total", )                                                                                 \
  X(status, QString, "status", .length(1, 50))                                                                 \
  X(employeeId, QString, "employee_id", .length(36, 36).references("users", "id", "RESTRICT"))                 \
  X(completedAt, std::optional<DateTime>, "completed_at", )                                                    \
  X(createdAt, DateTime, "created_at", )                                                                       \
  X(updatedAt, DateTime, "updated_at", )                                                                       \
  X(syncedAt, std::optional<DateTime>, "synced_at", )                                                          \
  X(isDeleted, bool, "is_deleted", .defaultValue(false))

ORVANTA_DECLARE_TABLE(CafeteriaOrders, CafeteriaOrderModel, CafeteriaOrdersCompanion, ORVANTA_CAFETERIA_ORDERS_COLUMNS,
                      static CafeteriaOrdersCompanion insert(QString id, int64_t total, QString status,
                                                             QString employeeId, DateTime createdAt,
                                                             DateTime updatedAt);)

}  // namespace orvanta
