/*
 * Turns a stored audit row into the domain value, filling gaps in the user and action but refusing
 * broken JSON, so one undecodable value fails the whole read it belongs to.
 */
#include "features/audit/data/models/audit_log_mapper.h"

#include "core/utils/ordered_json.h"

namespace orvanta {

namespace {

// Absent text is no error and gives no value; `column` serves only to name the culprit in the
// message.
std::optional<AuditValues> decoded(const std::optional<QString>& text, const char* column) {
  if (!text) return std::nullopt;
  auto json = parseJson(*text);
  if (!json) throw DataMappingError(std::string("The audit value in ") + column + " is not valid JSON");
  return json;
}

}  // namespace

AuditLog auditLogFromRow(const AuditLogModel& row) {
  AuditLog entry;
  entry.id = row.id;
  entry.userId = row.userId.value_or(QStringLiteral("system"));
  entry.action = auditActionFromName(row.action).value_or(AuditAction::create);
  entry.entityType = row.entityType;
  entry.entityId = row.entityId;
  entry.oldValue = decoded(row.oldValue, "old_value");
  entry.newValue = decoded(row.newValue, "new_value");
  entry.ipAddress = row.ipAddress;
  entry.deviceInfo = row.deviceInfo;
  entry.timestamp = row.createdAt;
  entry.syncedAt = row.syncedAt;
  return entry;
}

}  // namespace orvanta
