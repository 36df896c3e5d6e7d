#pragma once

#include "features/audit/domain/entities/audit_log.h"

namespace orvanta {

class AppDatabase;

// The audit rows on the database worker, through the audit data access object.
class AuditLocalDataSourceImpl {
 public:
  explicit AuditLocalDataSourceImpl(AppDatabase& db);

  // Inserts one row; any error becomes a CacheException "Failed to create audit log: <error>".
  AuditLog createAuditLog(const AuditLog& entry) const;

 private:
  AppDatabase& db_;
};

}  // namespace orvanta
