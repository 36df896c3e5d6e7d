#pragma once

#include "core/usecases/usecase.h"
#include "core/security/audit_repository.h"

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
  std::optional<QString> search = std::nullopt;
  // The page after this entry; the newest page when none.
  std::optional<AuditLogPosition> after = std::nullopt;

  [[nodiscard]] AuditLogQuery query() const { return {action, entityType, startDate, endDate, search}; }
};

// One audit row outside any transaction (the router's record of a refused navigation).
class LogAuditEvent : public RepositoryUseCase<AuditRepository, AuditLog, LogAuditEventParams> {
 public:
  using RepositoryUseCase::RepositoryUseCase;
  Future<AuditLog> call(const LogAuditEventParams& params) override;
};

// The audit rows, a page of AuditLogPage::kSize at a time, for a signed-in user who holds
// viewAuditLog; others get PermissionFailure and nothing is read.
class GetAuditLogs : public RepositoryUseCase<AuditRepository, AuditLogPage, GetAuditLogsParams> {
 public:
  GetAuditLogs(std::shared_ptr<AuditRepository> repository, std::shared_ptr<ActorAuthorizer> authorizer);
  Future<AuditLogPage> call(const GetAuditLogsParams& params) override;
  // The same check, then every matching row (the params' position aside) handed to `sink` page by
  // page on the database worker; answers how many were read.
  Future<int64_t> forEachPage(const GetAuditLogsParams& params, AuditLogPageSink sink);

 private:
  std::shared_ptr<ActorAuthorizer> authorizer_;
};

}  // namespace orvanta
