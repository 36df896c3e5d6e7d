#pragma once

#include "core/database/table.h"

namespace orvanta {

// One audited action: who, what, on which entity, the state before and after as JSON texts, and
// when. Rows are only ever inserted. A null `user_id` stands for the system (and is what deleting a
// user would leave, ON DELETE SET NULL). Its four indexes are declared on the database object
// (schemaIndexes).
#define ORVANTA_AUDIT_LOGS_COLUMNS(X)                                            \
  X(id, QString, "id", .length(1, 100))                                          \
  X(userId, std::optional<QString>, "user_id",                                   \
    .length(1, 100).constraintText("REFERENCES users (id) ON DELETE SET NULL"))  \
  X(action, QString, "action", .length(1, 100))                                  \
  X(entityType, QString, "entity_type", .length(1, 100))                         \
  X(entityId, std::optional<QString>, "entity_id", .length(1, 100))              \
  X(oldValue, std::optional<QString>, "old_value", )                             \
  X(newValue, std::optional<QString>, "new_value", )                             \
  X(ipAddress, std::optional<QString>, "ip_address", )                           \
  X(deviceInfo, std::optional<QString>, "device_info", )                         \
  X(createdAt, DateTime, "created_at", )                                         \
  X(syncedAt, std::optional<DateTime>, "synced_at", )

ORVANTA_DECLARE_TABLE(AuditLogs, AuditLogModel, AuditLogsCompanion, ORVANTA_AUDIT_LOGS_COLUMNS,
                      static AuditLogsCompanion insert(QString id, QString action, QString entityType,
                                                       DateTime createdAt);)

}  // namespace orvanta
