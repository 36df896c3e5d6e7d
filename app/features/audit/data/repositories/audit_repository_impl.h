#pragma once

#include "features/audit/data/datasources/audit_local_data_source.h"
#include "core/security/audit_repository.h"

#include <functional>

namespace orvanta {

class AppDatabase;

// The audit repository over the database's audit data access object. Holds no mutable state;
// the database outlives it.
class AuditRepositoryImpl : public AuditRepository {
 public:
  using IdGenerator = std::function<QString()>;

  explicit AuditRepositoryImpl(AppDatabase& db, IdGenerator newId = {});

  [[nodiscard]] Future<AuditLog> logAuditEvent(AuditEvent event) override;
  [[nodiscard]] Result<AuditLog> logAuditEventInTransaction(const AuditEvent& event) override;
  [[nodiscard]] Future<AuditLogPage> getAuditLogs(const AuditLogQuery& query,
                                                  const std::optional<AuditLogPosition>& after = std::nullopt) override;
  [[nodiscard]] Future<int64_t> forEachAuditLogPage(const AuditLogQuery& query, AuditLogPageSink sink) override;

 private:
  AppDatabase& db_;
  AuditLocalDataSourceImpl dataSource_;
  IdGenerator newId_;
};

}  // namespace orvanta
