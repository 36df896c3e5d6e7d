#pragma once

#include "core/usecases/usecase.h"
#include "features/audit/domain/repositories/audit_repository.h"

#include <memory>
#include <optional>
#include <vector>

namespace orvanta {

class ActorAuthorizer;

struct LogAuditEventParams {
  QString userId;
  AuditAction action = AuditAction::create;
  QString entityType;
  AuditValues details = AuditValues::object();  // stored as the new value
};

struct GetAuditLogsParams {
  std::optional<QString> actorUserId;  // the signed-in user
  std::optional<AuditAction> action = std::nullopt;
  std::optional<QString> entityType = std::nullopt;
  std::optional<DateTime> startDate = std::nullopt;
  std::optional<DateTime> endDate = std::nullopt;
  int limit = 100;  // the query reads 100 rows whatever this says
};

// One audit row outside any transaction (the router's record of a refused navigation).
class LogAuditEvent : public RepositoryUseCase<AuditRepository, AuditLog, LogAuditEventParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<AuditLog> call(const LogAuditEventParams& params) override;
};

// The audit rows for a signed-in user who holds viewAuditLog; others get PermissionFailure and
// nothing is read.
class GetAuditLogs : public RepositoryUseCase<AuditRepository, std::vector<AuditLog>, GetAuditLogsParams> {
 public:
  GetAuditLogs(std::shared_ptr<AuditRepository> repository, std::shared_ptr<ActorAuthorizer> authorizer);
  Future<std::vector<AuditLog>> call(const GetAuditLogsParams& params) override;

 private:
  std::shared_ptr<ActorAuthorizer> authorizer_;
};

}  // namespace orvanta
