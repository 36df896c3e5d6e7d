#pragma once

#include "core/error/result.h"
#include "features/audit/domain/entities/audit_log.h"

#include <optional>
#include <vector>

namespace orvanta {

// What one audit row records. The row's id and time are the repository's.
struct AuditEvent {
  AuditAction action = AuditAction::create;
  std::optional<QString> entityId = std::nullopt;
  QString entityType;
  QString userId;
  std::optional<AuditValues> oldValue = std::nullopt;
  std::optional<AuditValues> newValue = std::nullopt;
  // Accepted and not stored: every row keeps ip_address and device_info empty.
  std::optional<QString> ipAddress = std::nullopt;
  std::optional<QString> deviceInfo = std::nullopt;
};

// What an audit query asks for; each given filter narrows it, both bounds included.
struct AuditLogQuery {
  std::optional<AuditAction> action = std::nullopt;
  std::optional<QString> entityType = std::nullopt;
  std::optional<DateTime> startDate = std::nullopt;
  std::optional<DateTime> endDate = std::nullopt;
};

// Writes audit rows, and reads them back for the audit screen. Rows are never changed or removed.
class AuditRepository {
 public:
  virtual ~AuditRepository() = default;

  // One request to the database worker, outside any caller's transaction.
  [[nodiscard]] virtual Future<AuditLog> logAuditEvent(AuditEvent event) = 0;

  // The same write, synchronously, inside the work the caller is running on the database worker
  // (and so inside its transaction, if one is open). The row goes in through a savepoint of its
  // own: a refused row leaves nothing behind and the caller's transaction usable. Failures come
  // back as values, except one that ended the caller's transaction, which is thrown (a
  // DatabaseException "AUDIT_LOG_FAILED") so no caller can go on writing outside it.
  [[nodiscard]] virtual Result<AuditLog> logAuditEventInTransaction(const AuditEvent& event) = 0;

  // The newest 100 matching rows, newest first; older matches are reached only by narrower
  // filters. Failures are DatabaseFailure ("DATABASE_ERROR").
  [[nodiscard]] virtual Future<std::vector<AuditLog>> getAuditLogs(const AuditLogQuery& query) = 0;
};

}  // namespace orvanta
