#pragma once

#include "core/database/daos/audit_logs_dao.h"
#include "core/security/audit_log.h"

#include <vector>

namespace orvanta {

class AppDatabase;

// The audit rows on the database worker, through the audit data access object.
class AuditLocalDataSourceImpl {
 public:
  explicit AuditLocalDataSourceImpl(AppDatabase& db);

  // Inserts one row; any error becomes a CacheException "Failed to create audit log: <error>".
  AuditLog createAuditLog(const AuditLog& entry) const;
  // One page of the matching rows after `after`, newest first; any error becomes a CacheException
  // "Failed to get audit logs: <error>", as for the two reads below.
  [[nodiscard]] std::vector<AuditLog> getAuditLogs(const AuditLogSearch& search,
                                                   const std::optional<AuditLogCursor>& after, int limit) const;
  [[nodiscard]] int64_t countAuditLogs(const AuditLogSearch& search) const;
  // Every matching row, page by page; an exception of `page` passes up unchanged.
  int64_t forEachAuditLogPage(const AuditLogSearch& search, int pageSize,
                              const std::function<void(const std::vector<AuditLog>&)>& page) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
