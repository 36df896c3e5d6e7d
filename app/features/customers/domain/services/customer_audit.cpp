#include "features/customers/domain/services/customer_audit.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/database/tables/audit_logs_table.h"
#include "core/utils/clock.h"

#include <QUuid>

namespace orvanta {

void writeCustomerAudit(AppDatabase& db, const QString& userId, const QString& action, const QString& entityType,
                        const QString& entityId, const std::optional<OrderedJson>& oldValue,
                        const OrderedJson& newValue, const DateTime& createdAt) {
  AuditLogsCompanion row = AuditLogsCompanion::insert(newUuidV4(), action, entityType, createdAt);
  row.userId = std::optional<QString>(userId);
  row.entityId = std::optional<QString>(entityId);
  row.oldValue = oldValue ? std::optional<QString>(jsonText(*oldValue)) : std::nullopt;
  row.newValue = std::optional<QString>(jsonText(newValue));
  db.auditLogsDao().insertAuditLog(row);
}

DateTime localNowOf(const std::shared_ptr<const Clock>& clock) {
  return clock ? DateTime::fromQDateTime(clock->now()).toLocal() : DateTime::now();
}

QString newUuidV4() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

}  // namespace orvanta
