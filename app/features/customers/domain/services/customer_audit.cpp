/*
 * Turns customer-side actions into audit rows by writing the old and new values as JSON text and
 * passing them to the audit DAO. A missing old value stays absent instead of becoming empty JSON.
 * The time comes from the caller, who can take it from localNowOf.
 */
#include "features/customers/domain/services/customer_audit.h"

#include "core/utils/ordered_json.h"

#include "core/database/app_database.h"
#include "core/database/daos/audit_logs_dao.h"
#include "core/utils/clock.h"

namespace orvanta {

void writeCustomerAudit(AppDatabase& db, const QString& userId, const QString& action, const QString& entityType,
                        const QString& entityId, const std::optional<OrderedJson>& oldValue,
                        const OrderedJson& newValue, const DateTime& createdAt) {
  db.auditLogsDao().writeAuditRow({.action = action,
                                   .entityType = entityType,
                                   .entityId = entityId,
                                   .userId = userId,
                                   .oldValue = oldValue ? std::optional<QString>(jsonText(*oldValue)) : std::nullopt,
                                   .newValue = jsonText(newValue),
                                   .createdAt = createdAt});
}

// An injected clock's time is converted to local, so both branches answer alike.
DateTime localNowOf(const std::shared_ptr<const Clock>& clock) {
  return clock ? DateTime::fromQDateTime(clock->now()).toLocal() : DateTime::now();
}

}  // namespace orvanta
