#pragma once

#include "core/database/tables/audit_logs_table.h"
#include "core/security/audit_log.h"

namespace orvanta {

// A stored audit row as the domain value: a row without a user reads as the user "system", an
// action name no AuditAction has reads as `create`, and the JSON texts of the old and new values
// are decoded. A value that is not valid JSON throws DataMappingError.
[[nodiscard]] AuditLog auditLogFromRow(const AuditLogModel& row);

}  // namespace orvanta
