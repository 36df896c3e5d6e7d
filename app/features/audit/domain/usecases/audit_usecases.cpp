#include "features/audit/domain/usecases/audit_usecases.h"

#include "core/error/future_result.h"
#include "core/security/actor_authorizer.h"

namespace orvanta {

Future<AuditLog> LogAuditEvent::call(const LogAuditEventParams& params) {
  AuditEvent event;
  event.action = params.action;
  event.entityType = params.entityType;
  event.userId = params.userId;
  event.newValue = params.details;
  return repository_->logAuditEvent(std::move(event));
}

GetAuditLogs::GetAuditLogs(std::shared_ptr<AuditRepository> repository, std::shared_ptr<ActorAuthorizer> authorizer)
    : RepositoryUseCase(std::move(repository)), authorizer_(std::move(authorizer)) {}

Future<std::vector<AuditLog>> GetAuditLogs::call(const GetAuditLogsParams& params) {
  auto allowed = resultFromFuture(authorizer_->require(params.actorUserId, Permission::viewAuditLog),
                                  QStringLiteral("فشل التحقق من الصلاحية"));
  auto repository = repository_;
  const AuditLogQuery query{params.action, params.entityType, params.startDate, params.endDate};
  return thenResult(allowed, [repository, query] { return repository->getAuditLogs(query); });
}

}  // namespace orvanta
