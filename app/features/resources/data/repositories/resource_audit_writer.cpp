/*
 * Turns one recorded change into one audit log row: it names the action, serialises the old and
 * new values to JSON text and stamps the time. It opens no transaction of its own, so whether the
 * row survives depends on the caller's transaction.
 */
#include "features/resources/data/repositories/resource_audit_writer.h"

#include "core/utils/ordered_json.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"

namespace orvanta {

// The clock is injected, so the audit times follow the same source as the repositories when both
// are given the same one.
ResourceAuditWriter::ResourceAuditWriter(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

void ResourceAuditWriter::write(AppDatabase& db, AuditAction action, const QString& entityId,
                                const QString& entityType, const QString& userId,
                                const std::optional<OrderedJson>& oldValue,
                                const std::optional<OrderedJson>& newValue) const {
  // The time is read at the moment of writing, so it can be slightly later than the updatedAt of
  // the changed row. An absent value stays absent here, which differs from a present JSON null
  // that would be stored as text.
  db.auditLogsDao().writeAuditRow({.action = auditActionName(action),
                                   .entityType = entityType,
                                   .entityId = entityId,
                                   .userId = userId,
                                   .oldValue = oldValue ? std::optional<QString>(jsonText(*oldValue)) : std::nullopt,
                                   .newValue = newValue ? std::optional<QString>(jsonText(*newValue)) : std::nullopt,
                                   .createdAt = DateTime::fromQDateTime(clock_->now())});
}

}  // namespace orvanta
