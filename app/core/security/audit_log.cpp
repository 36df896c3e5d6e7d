/*
 * Writes an audit entry as one line of readable text to a stream.
 */
#include "core/security/audit_log.h"

namespace orvanta {

// GoogleTest finds this by its name and argument type. A missing entity id prints as "-", missing
// values as "null".
void PrintTo(const AuditLog& entry, std::ostream* os) {
  *os << "AuditLog(" << entry.id.toStdString() << ", user " << entry.userId.toStdString() << ", "
      << auditActionName(entry.action).toStdString() << ", " << entry.entityType.toStdString() << ' '
      << entry.entityId.value_or(QStringLiteral("-")).toStdString() << ", old "
      << (entry.oldValue ? entry.oldValue->dump() : std::string("null")) << ", new "
      << (entry.newValue ? entry.newValue->dump() : std::string("null")) << ", "
      << entry.timestamp.toStorageText().toStdString() << ')';
}

}  // namespace orvanta
