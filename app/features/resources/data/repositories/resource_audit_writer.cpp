#include "features/resources/data/repositories/resource_audit_writer.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/utils/clock.h"
#include "core/utils/date_time.h"

#include <QUuid>

namespace orvanta {

ResourceAuditWriter::ResourceAuditWriter(std::shared_ptr<const Clock> clock) : clock_(std::move(clock)) {}

void ResourceAuditWriter::write(AppDatabase& db, AuditAction action, const QString& entityId,
                                const QString& entityType, const QString& userId,
                                const std::optional<OrderedJson>& oldValue,
                                const std::optional<OrderedJson>& newValue) const {
  AuditLogsCompanion row = AuditLogsCompanion::insert(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                      auditActionName(action), entityType,
                                                      DateTime::fromQDateTime(clock_->now()));
  row.userId = std::optional<QString>(userId);
  row.entityId = std::optional<QString>(entityId);
  if (oldValue) row.oldValue = std::optional<QString>(jsonText(*oldValue));
  if (newValue) row.newValue = std::optional<QString>(jsonText(*newValue));
  db.auditLogsDao().insertAuditLog(row);
}

}  // namespace orvanta
