#include "features/audit/data/datasources/audit_local_data_source.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/error/exceptions.h"
#include "features/audit/data/models/audit_log_mapper.h"

namespace orvanta {
namespace {

std::optional<QString> jsonOrNull(const std::optional<AuditValues>& values) {
  if (!values) return std::nullopt;
  return jsonText(*values);
}

}  // namespace

AuditLocalDataSourceImpl::AuditLocalDataSourceImpl(AppDatabase& db) : db_(db) {}

AuditLog AuditLocalDataSourceImpl::createAuditLog(const AuditLog& entry) const {
  try {
    AuditLogsCompanion row = AuditLogsCompanion::insert(entry.id, auditActionName(entry.action), entry.entityType,
                                                        entry.timestamp);
    row.userId = std::optional<QString>(entry.userId);
    row.entityId = entry.entityId;
    row.oldValue = jsonOrNull(entry.oldValue);
    row.newValue = jsonOrNull(entry.newValue);
    row.ipAddress = std::optional<QString>();
    row.deviceInfo = std::optional<QString>();
    row.syncedAt = std::optional<DateTime>();
    db_.auditLogsDao().insertAuditLog(row);
    return entry;
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    throw CacheException(QStringLiteral("Failed to create audit log: ") + errorText(std::current_exception()));
  }
}

std::vector<AuditLog> AuditLocalDataSourceImpl::getAuditLogs(const AuditLogSearch& search) const {
  try {
    std::vector<AuditLog> entries;
    for (const auto& row : db_.auditLogsDao().searchAuditLogs(search)) entries.push_back(auditLogFromRow(row));
    return entries;
  } catch (const std::logic_error&) {
    throw;
  } catch (...) {
    throw CacheException(QStringLiteral("Failed to get audit logs: ") + errorText(std::current_exception()));
  }
}

}  // namespace orvanta
