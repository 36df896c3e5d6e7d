/*
 * Defines the audit log table, provides its handle and starts a companion for a new entry.
 */
#include "core/database/tables/audit_logs_table.h"

#include "core/database/app_database.h"

namespace orvanta {

ORVANTA_DEFINE_TABLE(AuditLogs, "audit_logs", ORVANTA_AUDIT_LOGS_COLUMNS, )

TableHandle<AuditLogs> AppDatabase::auditLogs() { return table<AuditLogs>(); }

// Every column left unset here is optional, including userId and both value texts.
AuditLogsCompanion AuditLogsCompanion::insert(QString id, QString action, QString entityType,
                                              DateTime createdAt) {
  AuditLogsCompanion c;
  c.id = std::move(id);
  c.action = std::move(action);
  c.entityType = std::move(entityType);
  c.createdAt = createdAt;
  return c;
}

}  // namespace orvanta
