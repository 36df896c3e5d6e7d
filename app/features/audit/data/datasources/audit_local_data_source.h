#pragma once

#include "core/database/daos/audit_logs_dao.h"
#include "features/audit/domain/entities/audit_log.h"

#include <vector>

namespace orvanta {

class AppDatabase;

// The audit rows on the database worker, through the audit data access object.
class AuditLocalDataSourceImpl {
 public:
  explicit AuditLocalDataSourceImpl(AppDatabase& db);

  // Inserts one row; any error becomes a CacheException "Failed to create audit log: <error>".
  AuditLog createAuditLog(const AuditLog& entry) const;
  // The matching rows, newest first, at most AuditLogsDao::kSearchLimit; any error becomes a
  // CacheException "Failed to get audit logs: <error>".
  [[nodiscard]] std::vector<AuditLog> getAuditLogs(const AuditLogSearch& search) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
